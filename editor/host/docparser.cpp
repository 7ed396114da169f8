// The editor library's source parser as the project manager drives it (see docparser.h).
#include "docparser.h"

#include <windows.h>

#include <string>

#include "apphost.h"
#include "brmodel.h"
#include "errorman.h"
#include "parsesession.h"
#include "verbexec.h"
#include "quilltrace.h"
#include "srcindex.h"

namespace docparser_local {

// The project manager's entries for its parser, found in the loaded library by their names.
using SetLinkProc = void (*)(roster::ParserLink*);
using GetLinkProc = roster::ParserLink* (*)();
using VoidProc = void (*)();

HMODULE ProjectManager() { return GetModuleHandleA("roster"); }

template <class T>
T Entry(const char* name) {
  HMODULE roster = ProjectManager();
  return roster ? reinterpret_cast<T>(GetProcAddress(roster, name)) : nullptr;
}

constexpr char kSetLink[] = "_ZN6roster13SetParserLinkEPNS_10ParserLinkE";
constexpr char kCurrentLink[] = "_ZN6roster17CurrentParserLinkEv";
constexpr char kReleaseFiles[] = "_ZN6roster18ReleaseParserFilesEv";

}  // namespace docparser_local

cDocumentParser::cDocumentParser(cSourceIndex* index) : DictionaryParser(&index->Dictionary()), m_index(index) {}

bool cDocumentParser::Register() {
  using namespace docparser_local;
  auto set = Entry<SetLinkProc>(kSetLink);
  if (!set) return false;
  // The parser in use gives its file objects and its database back first: the database file is
  // read by one parser only.
  if (auto current = Entry<GetLinkProc>(kCurrentLink)) {
    if (roster::ParserLink* before = current(); before && before != this) {
      if (auto release = Entry<VoidProc>(kReleaseFiles)) release();
      if (roster::ParserProject* p = before->AcquireProject()) {
        p->CloseDatabase();
        p->Release();
      }
    }
  }
  set(this);
  m_registered = true;
  QuillTrace("parser: registered with the project manager");
  return true;
}

void cDocumentParser::Unregister() {
  using namespace docparser_local;
  if (!m_registered) return;
  m_registered = false;
  auto current = Entry<GetLinkProc>(kCurrentLink);
  auto set = Entry<SetLinkProc>(kSetLink);
  if (!set || (current && current() != this)) return;
  // The members' file objects are this parser's: they are given back while it is there.
  if (auto release = Entry<VoidProc>(kReleaseFiles)) release();
  set(nullptr);
}

bool cDocumentParser::OpenStore(const char* path) {
  // A database that exists is read; the source index keeps its path (and the project options
  // stored with it).
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return false;
  if (m_index->ReadDatabase(path, 1) == kQuillOk && Dictionary().IsOpen()) return true;
  // A database the index refuses (not closed cleanly, or failing its checks) is kept aside for
  // the user, and the caller makes an empty one in its place, which the next parse fills.
  m_index->ReadDatabase(nullptr, 1);
  const std::string aside = std::string(path) + ".bad";
  const bool kept = MoveFileExA(path, aside.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  std::string text = std::string("The parse information in ") + path + " could not be read; ";
  text += kept ? "it was renamed " + aside + " and is parsed again" : "it is parsed again";
  if (auto* messages = static_cast<iMessages*>(static_cast<iUnknown*>(GetAppInterface(kIidMessages)))) {
    sMessageEntry entry;
    entry.text = text.c_str();
    messages->AddMessage(entry, 1);
    messages->Release();
  }
  QuillTrace("parser: %s", text.c_str());
  return false;
}

bool cDocumentParser::CreateStore(const char* path) {
  // Made afresh, whatever was there: the first save writes the empty database.
  cBrSourceIndex& index = m_index->Index();
  if (index.Load(path, 0) != kBrIndexOk) return false;
  return index.Save() == kBrIndexOk && Dictionary().IsOpen();
}

bool cDocumentParser::SaveStore() { return m_index->Index().Save() == kBrIndexOk; }

void cDocumentParser::CloseStore() {
  // The source index saves what changed before it lets the file go.
  m_index->ReadDatabase(nullptr, 1);
  m_index->FinishChange();
}

void cDocumentParser::SaveFailed() {
  MessageBoxA(nullptr, "Error writing the parsed information", "Browser", MB_OK | MB_ICONEXCLAMATION);
}

void cDocumentParser::Parsed() {
  // The end of a parse run announced the change already.
  if (!m_runEnded) m_index->FinishChange();
  m_runEnded = false;
}

void cDocumentParser::RunParse(const std::function<void()>& work, bool project) {
  {
    cParseSession session(m_index);
    if (!session.Run(work, project)) {
      QuillTrace("parser: a parse is running; the project's parse waits");
      return;
    }
    // The run's end clears the cancel flag: whether the user stopped it is read before.
    m_lastStopped = ParseCancelRequested();
  }
  m_runEnded = true;
}

void cDocumentParser::StopParsing() {
  void* out = nullptr;
  if (m_index->QueryInterface(kIidBrowserParse, &out) != kQuillOk || !out) return;
  auto* parse = static_cast<iBrowserParse*>(out);
  parse->CancelParse();
  parse->Release();
}
