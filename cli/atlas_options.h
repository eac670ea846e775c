#pragma once

#include "frame_export/engine_files/animations.h"
#include "frame_export/engine_files/atlas_format.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tessarine {

// An engine file asked for on the command line.
struct AtlasChoice {
    std::string path;
    AtlasFormat format = AtlasFormat::jsonHash;
};

// The options of tessarine-break that write engine files: --atlas (given
// once per file), --atlas-format (after the --atlas whose format it names,
// where its extension tells none or another), --animation, --animations,
// --fps and --animate.
class AtlasOptions {
  public:
    void addTo(CLI::App& app, CLI::Option* sprites);
    // Takes what was parsed; throws CLI::ValidationError for what only the
    // options together make wrong.
    void parsed(const CLI::App& app);
    const std::vector<AtlasChoice>& atlases() const { return m_atlases; }
    const AnimationRequest& animations() const { return m_animations; }
    // --animate: the animation file asked for, or empty.
    const std::string& animationFile() const { return m_animate; }

  private:
    std::vector<std::string> m_paths;
    std::vector<std::string> m_formats;
    std::vector<std::string> m_named;
    std::string m_by;
    int m_framesPerSecond = defaultFramesPerSecond;
    std::string m_animate;
    std::vector<AtlasChoice> m_atlases;
    AnimationRequest m_animations;
    const CLI::Option* m_atlasOption = nullptr;
    const CLI::Option* m_formatOption = nullptr;
};

} // namespace tessarine
