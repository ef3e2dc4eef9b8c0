// Model::Update: what holds on every screen (quit, suspend, resize, the
// messages of background work), then the handler of the current screen.
#include <algorithm>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "term/cmd.h"
#include "ui/app/model.h"

namespace corvane::ui {
namespace {

// A store is built on several threads, so its memory lies in several of
// glibc's arenas, which keep what is freed for later unless asked to give it
// back: without this every reload left the process larger.
void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// malloc_trim leaves alone the free end of each thread's arena, which glibc
// keeps for later up to a threshold that grows with the largest block freed,
// to tens of MiB: where the old store lay last in an arena, that much stayed
// with the process, a few MiB more over each reload. Set back to glibc's
// starting value once there is an old store to free, free gives that end
// back as it goes; the mmap threshold keeps what the first load grew it to.
void keepLittleAtArenaEnds() {
#if defined(__GLIBC__)
  constexpr int kTrimThreshold = 128 * 1024;
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

}  // namespace

term::Cmd Model::Update(const term::Msg& msg) {
  const Screen before = scr;
  const int given = messagesGiven;
  term::Cmd cmd = dispatch(msg);
  afterUpdate(before, given);
  return cmd;
}

term::Cmd Model::dispatch(const term::Msg& msg) {
  if (term::IsKey(msg, "ctrl+c")) {
    quitting = true;
    return term::Quit();
  }
  if (term::IsKey(msg, "ctrl+z")) return term::Suspend();
  if (term::AsKey(msg) != nullptr) return updateScreen(msg);
  if (const auto* m = term::AppAs<TextMsg>(msg)) return onText(*m);
  if (const auto* size = std::get_if<term::WindowSizeMsg>(&msg)) {
    onWindowSize(*size);
    return nullptr;
  }
  if (const auto* m = term::AppAs<RanMsg>(msg)) return onRan(*m);
  if (std::holds_alternative<term::ResumeMsg>(msg)) return nullptr;
  if (const auto* m = term::AppAs<LoadedMsg>(msg)) return onLoaded(*m);
  if (const auto* m = term::AppAs<ExpirationsMsg>(msg)) return onExpirations(*m);
  if (const auto* m = term::AppAs<KeysBuiltMsg>(msg)) return onKeysBuilt(*m);
  if (term::AppAs<ReleasedMsg>(msg) != nullptr) return nullptr;
  return updateScreen(msg);
}

bool Model::finishRun(const std::shared_ptr<nsc::RunGroup>& group) {
  if (group && group != runGroup) return false;  // a run the user ended
  runGroup.reset();
  status.clear();
  errMsg.clear();
  return true;
}

term::Cmd Model::onText(const TextMsg& msg) {
  if (!finishRun(msg.group)) return nullptr;
  if (msg.err) {
    scr = screenMain;
    setError(msg.err->Message());
    return nullptr;
  }
  scr = textBack;
  showText(msg.title, msg.text, msg.help);
  return nullptr;
}

term::Cmd Model::updateBusy(const term::Msg& msg) {
  // Only a run that reads can be left: a plan's run changes the store.
  if (!term::IsKey(msg, "esc") || !runGroup) return nullptr;
  runGroup->End();
  runGroup.reset();
  scr = runBack;
  setStatus("Stopped: " + busyMsg);
  return nullptr;
}

void Model::onWindowSize(const term::WindowSizeMsg& msg) {
  width = msg.width;
  height = msg.height;
  vp.width = width;
  if (editor) editor->setSize(width, height);
  if (pk) pk->setSize(width, height);
  if (form) form->resize(std::min(width, 110));
  if (tbl) resizeTable();
  // The details, the preview, the result, the help and the key map are laid
  // out for a width: keys and paths are cut, texts and command lines wrapped,
  // the key map in one or two columns.
  if (scr == screenDetails) vp.SetContent(detailText());
  if (scr == screenHelp) vp.SetContent(helpView(width));
  if (scr == screenKeys) vp.SetContent(keymapView(width));
  if (scr == screenPreview) vp.SetContent(planText());
  if (scr == screenResult) vp.SetContent(expandTabs(resultText()));
  clampCursor();
}

term::Cmd Model::onLoaded(const LoadedMsg& msg) {
  std::shared_ptr<const nsc::Store> old = store;
  std::shared_ptr<Table> oldKeys = keysTbl;
  term::Cmd cmd = takeLoaded(msg);
  if (store == old) return cmd;
  // The store is replaced: whatever kept the old one and is no longer shown
  // goes. The old one is then freed on a worker, and the memory given back to
  // the system: on a large store that takes longer than a frame. So is the
  // keys table built on it, as large.
  if (keysTbl == oldKeys) keysTbl.reset();
  dropHidden();
  term::Cmd build = buildKeysTable();
  if (!old) return term::Batch(std::move(cmd), std::move(build));
  term::Cmd release = [old = std::move(old), oldKeys = std::move(oldKeys),
                       build = std::move(build)]() mutable -> term::Msg {
    keepLittleAtArenaEnds();
    oldKeys.reset();
    old.reset();
    returnFreedMemory();
    // The new store's keys table is built once the old one is gone.
    if (build) return build();
    return term::Msg{std::shared_ptr<term::AppMsg>(std::make_shared<ReleasedMsg>())};
  };
  return term::Batch(std::move(cmd), std::move(release));
}

term::Cmd Model::takeLoaded(const LoadedMsg& msg) {
  now = nsc::Now();
  // The rows point into the old store and are read while they are rebuilt:
  // onLoaded keeps it alive until then.
  if (!msg.err) {
    store = msg.store;
    status.clear();
    errMsg.clear();
    rebuildRows();
    if (scr == screenBusy || scr == screenResult) {
      scr = screenMain;
      if (planBack == screenDetails || (planBack == screenTable && tbl)) scr = planBack;
    }
    planBack = screenMain;
    if (store) {
      for (const std::string& warning : store->Warnings) setError(warning);
    }
    if (!store || !store->Op) {
      scr = screenMain;
    } else if (tbl && scr == screenTable) {
      refreshTable();
    } else if (scr == screenDetails) {
      refreshDetail();
    }
    return nullptr;
  }
  if (!store && !msg.store) {
    fatal = msg.err->Message();
    quitting = true;
    return term::Quit();
  }
  if (msg.store) store = msg.store;
  rebuildRows();
  scr = screenMain;
  planBack = screenMain;
  setError(msg.err->Message());
  return nullptr;
}

term::Cmd Model::updateScreen(const term::Msg& msg) {
  switch (scr) {
    case screenMain:
      return updateMain(msg);
    case screenDetails:
      return updateDetails(msg);
    case screenEditor:
      return updateEditor(msg);
    case screenForm:
      return updateForm(msg);
    case screenPicker:
      return updatePicker(msg);
    case screenPreview:
      return updatePreview(msg);
    case screenResult:
      return updateResult(msg);
    case screenBusy:
      return updateBusy(msg);
    case screenHelp:
    case screenKeys:
    case screenText:
      return updateScrolling(msg);
    case screenTable:
      return updateTable(msg);
  }
  return nullptr;
}

}  // namespace corvane::ui
