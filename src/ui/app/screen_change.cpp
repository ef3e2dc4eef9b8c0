// What follows every message, whatever the screen: a message belongs to the
// screen it was given on, the details pane is filled again whenever it shows
// again (the viewport it shares with the text screens holds theirs meanwhile),
// and every screen leaves room for the message lines under its body.
#include <algorithm>

#include "ui/app/model.h"
#include "ui/styles/fit.h"
#include "ui/tree/layout.h"

namespace corvane::ui {
namespace {

// The screens drawn from the viewport's text.
bool drawsViewport(Screen s) {
  switch (s) {
    case screenDetails:
    case screenPreview:
    case screenResult:
    case screenHelp:
    case screenKeys:
    case screenText:
      return true;
    default:
      return false;
  }
}

}  // namespace

int Model::messageRoom() const {
  switch (scr) {
    case screenMain:
      if (store && !store->Op) return height - kNoOperatorLines;
      return height - kMainFixedLines - kMainMinRows + 1;
    case screenTable:
      if (tbl) return height - 2 - tbl->firstRowLine() - Table::kMinRows;
      [[fallthrough]];
    default:
      // The frame's title and help line, and three lines of its body.
      return height - 5;
  }
}

std::vector<std::string> Model::messageLines() const {
  return ui::messageLines(errMsg, status, width, std::max(2, messageRoom()));
}

void Model::afterUpdate(Screen before, int givenBefore) {
  const bool changed = scr != before;
  // A "Cancelled" or an error left on a screen is not news on the next one.
  if (changed && messagesGiven == givenBefore) {
    status.clear();
    errMsg.clear();
  }
  const int lines = static_cast<int>(messageLines().size());
  vp.height = std::max(height - 2 - lines, 3);
  vp.SetYOffset(vp.YOffset());  // within the window as it is now
  if (changed && scr == screenDetails) {
    vp.SetContent(detailText());
    vp.SetYOffset(detailY);
    vp.SetXOffset(detailX);
  }
  // What another screen showed (the credentials with their seed) is gone
  // once it is left.
  if (changed && !drawsViewport(scr)) vp.SetContent("");
  if (scr == screenDetails) {
    // Where the pane is scrolled to, for when it shows again.
    detailY = vp.YOffset();
    detailX = vp.XOffset();
  }
  if (tbl && tbl->messageLines != std::max(lines, 1)) {
    tbl->messageLines = std::max(lines, 1);
    tbl->clamp();
  }
  if (scr == screenMain) clampCursor();
}

}  // namespace corvane::ui
