// Reads an atlas back with its engine's own parser and prints what the
// engine makes of it, as JSON on standard output:
//   {"image", "frames": [{"name", "x", "y", "w", "h", "inX", "inY", "frameW", "frameH", "anchor"}],
//    "animations": {NAME: [frame names]}}
// Usage: node read_atlas.mjs pixi|spine FILE
import { readFileSync } from "node:fs";

const [kind, file] = process.argv.slice(2);
const text = readFileSync(file, "utf8");

async function readPixi() {
  // PixiJS asks the browser who it is as it loads; the parser itself needs no browser.
  globalThis.navigator ??= { userAgent: "node" };
  const { Spritesheet, Texture, TextureSource } = await import("pixi.js");
  const data = JSON.parse(text);
  const source = new TextureSource({ width: data.meta.size.w, height: data.meta.size.h, resource: null });
  const sheet = new Spritesheet(new Texture({ source }), data);
  await sheet.parse();
  // An array's entries are keyed by their place; their names are their filenames.
  const nameOf = (key) => (Array.isArray(data.frames) ? data.frames[Number(key)].filename : key);
  const frames = Object.entries(sheet.textures).map(([key, t]) => ({
    name: nameOf(key),
    x: t.frame.x, y: t.frame.y, w: t.frame.width, h: t.frame.height,
    inX: t.trim ? t.trim.x : 0, inY: t.trim ? t.trim.y : 0,
    frameW: t.orig.width, frameH: t.orig.height,
    anchor: t.defaultAnchor ?? null,
  }));
  // PixiJS keys an array's textures by their places, so the array's animations, by filename, are not its.
  const animations = {};
  if (!Array.isArray(data.frames))
    for (const [name, textures] of Object.entries(sheet.animations))
      animations[name] = textures.map((t) => (t ? t.label : null));
  return { image: data.meta.image, frames, animations };
}

async function readSpine() {
  const { TextureAtlas } = await import("@esotericsoftware/spine-core");
  const atlas = new TextureAtlas(text);
  if (atlas.pages.length !== 1) throw new Error(`${atlas.pages.length} pages`);
  const frames = atlas.regions.map((r) => ({
    name: r.name,
    x: r.x, y: r.y, w: r.width, h: r.height,
    // Offsets count from the frame's bottom edge.
    inX: r.offsetX, inY: r.originalHeight - r.offsetY - r.height,
    frameW: r.originalWidth, frameH: r.originalHeight,
    anchor: null,
  }));
  return { image: atlas.pages[0].name, size: [atlas.pages[0].width, atlas.pages[0].height], frames,
           animations: {} };
}

const read = { pixi: readPixi, spine: readSpine }[kind];
if (!read) {
  console.error("usage: node read_atlas.mjs pixi|spine FILE");
  process.exit(2);
}
process.stdout.write(JSON.stringify(await read()) + "\n");
