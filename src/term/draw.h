#pragma once
// Drawing a view onto ncurses' current screen. Internal to the terminal layer
// (Terminal::Draw uses it); the whole-frame benchmark draws through it onto a
// screen of its own.

#include <string>

namespace corvane::term {

/// Draws the view (lines with SGR sequences) onto the current ncurses screen
/// and sends the changes to its output; colours go through colour pairs when
/// colors (the terminal's number of colours) is above 0.
void DrawView(const std::string& view, int colors);

}  // namespace corvane::term
