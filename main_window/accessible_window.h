#pragma once

// Makes screen readers announce the main window as a window ("frame"), which
// a plain QWidget would report as a filler, and name each labelled combo box
// by its label rather than by its value.
void installWindowAccessibility();
