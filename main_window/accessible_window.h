#pragma once

// Makes screen readers announce the main window as a window ("frame"): a
// plain QWidget would otherwise report itself as a filler.
void installWindowAccessibility();
