/*
 * Answers the project commands mostly by writing a trace line and returning a result code; no
 * database is written and nothing is parsed. The state kept between calls is the project's file
 * name: a successful Save sets it, CloseProject empties it, and a later Save without a name falls
 * back on it. Save and AddFiles can ask the user through the Windows file dialogs and append the
 * answer to the caller's arguments. AddFiles also reaches the source index, which it asks the
 * owning document for.
 */
#include "projcmds_standin.h"

#include <windows.h>

#include "args.h"
#include "quilltrace.h"
#include "srcindex_standin.h"

cProjectCommandsStandin::cProjectCommandsStandin(iUnknown* outer) : m_outer(outer) {
  QuillTrace("create project commands (29)");
}

cProjectCommandsStandin::~cProjectCommandsStandin() { QuillTrace("destroy project commands"); }

void cProjectCommandsStandin::CancelParse() { QuillTrace("project: cancel parse"); }

int32_t cProjectCommandsStandin::Update(int32_t what) {
  QuillTrace("project: update %d", what);
  return kQuillOk;
}

int32_t cProjectCommandsStandin::MarkAllForParse(int32_t what) {
  QuillTrace("project: mark everything for parsing %d", what);
  return kQuillOk;
}

int32_t cProjectCommandsStandin::Save(const char* name, int32_t mode, cArgs* args) {
  // Null and "" both fall back on the stored name. In mode 1 the dialog's answer replaces this
  // target, whatever it was.
  cStr target(name && *name ? name : m_fileName.GetText());
  if (mode == 1) {
    char chosen[MAX_PATH] = "untitled.bro";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Browser Database (*.bro)\0*.bro\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = sizeof chosen;
    ofn.lpstrDefExt = "bro";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn)) {
      QuillTrace("project: save cancelled");
      return kQuillNo;
    }
    target = chosen;
    if (args) args->AddString(chosen);
  }
  // Reached when the caller gave no name and none is stored; m_fileName is left as it was.
  if (!target.GetLength()) {
    QuillTrace("project: save without a name");
    return kQuillFailed;
  }
  m_fileName = target;
  QuillTrace("project: save as \"%s\"", target.GetText());
  return kQuillOk;
}

int32_t cProjectCommandsStandin::CloseProject() {
  QuillTrace("project: close");
  m_fileName = "";
  return kQuillOk;
}

int32_t cProjectCommandsStandin::TakeDroppedObject(int32_t how, iUnknown* object, POINT point) {
  QuillTrace("project: dropped object (%d) at %ld,%ld%s", how, static_cast<long>(point.x), static_cast<long>(point.y),
             object ? "" : " without an object");
  return object ? kQuillOk : kQuillFailed;
}

int32_t cProjectCommandsStandin::AddFiles(cArgs* args, int32_t interactive) {
  if (!args) return 0;
  if (interactive) {
    // The dialog reads this buffer as its initial file name, so it must start out as a terminated
    // string.
    char chosen[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "C++ Files (*.cpp;*.h)\0*.cpp;*.h\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = sizeof chosen;
    ofn.lpstrTitle = "Add Files";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn) || !*chosen) {
      QuillTrace("project: add files cancelled");
      return 0;
    }
    args->AddString(chosen);
  }
  void* out = nullptr;
  cSourceIndexStandin* index = nullptr;
  if (m_outer->QueryInterface(kIidSourceIndex, &out) == kQuillOk && out) {
    index = static_cast<cSourceIndexStandin*>(static_cast<iSourceIndex*>(out));
    index->Release();
  }
  int32_t added = 0;
  // Missing and empty names are skipped without being counted: of three arguments with one empty,
  // the answer is 2. A name just chosen in the dialog is in the list by now and is added here with
  // the others.
  for (int i = 0; i < args->GetCount(); ++i) {
    cStr name;
    if (!args->GetString(i, name) || !name.GetLength()) continue;
    if (index) index->Dictionary().AddFile(name, 0);
    QuillTrace("project: add file \"%s\"", name.GetText());
    ++added;
  }
  return added;
}
