#pragma once

#include <QIcon>
#include <QPixmap>

// The window's pictures, drawn from the SVG files compiled in as resources.
namespace pictures {

QPixmap header();     // a film strip cut by scissors, 48 x 48
QIcon openBitmap();   // a framed landscape
QIcon breakIt();      // a stack of three framed pictures, with its disabled look
QIcon chooseFolder(); // a floppy disk, with its disabled look
QIcon program();      // a film strip, at 16, 32 and 64 pixels

} // namespace pictures
