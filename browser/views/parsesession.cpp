// One parse run of the browser database and its cancelling (see parsesession.h).
#include "parsesession.h"

#include "apphost.h"
#include "brentities.h"
#include "brlist.h"
#include "errorman.h"
#include "quillids.h"
#include "quilltrace.h"
#include "srcindex.h"
#include "verbexec.h"
#include "yield.h"

// Runs parses of the browser database one at a time, using the environment's parse bit as the
// lock. The first work a session accepts sets that bit and prepares the message window; the
// destructor undoes both, so several files parsed through one session form one run. Cancelling
// goes through one global word shared by all sessions.
bool ParseCancelRequested() { return g_yield.m_suspend != 0; }

void RequestParseCancel() { g_yield.m_suspend = 1; }

cParseSession::cParseSession(cSourceIndex* index) : m_index(index) {
  m_host = static_cast<iHostServices*>(static_cast<iUnknown*>(GetAppInterface(kIidHostServices)));
  m_messages = static_cast<iMessages*>(static_cast<iUnknown*>(GetAppInterface(kIidMessages)));
}

cParseSession::~cParseSession() {
  // A session that was refused must leave the mode bit and the cancel flag alone, as they belong
  // to the other run.
  if (m_begun) {
    // Read before the flag is cleared below. A cancel wins over completion; an uncancelled run of
    // single files lists nothing.
    const char* closing = ParseCancelRequested() ? "Parse Cancelled" : m_projectParsed ? "Parse Completed" : nullptr;
    if (m_messages) {
      if (closing) {
        sMessageEntry entry;
        entry.text = closing;
        m_messages->AddMessage(entry, 0);
      }
      m_messages->SetStatus(1, "");
    }
    QuillTrace("parse run: end%s%s", closing ? ", " : "", closing ? closing : "");
    g_yield.m_suspend = 0;
    if (m_index) m_index->FinishChange();
    if (m_messages) m_messages->SetRouting(m_savedSignalMode);
    if (m_host) m_host->ClearMode(kModeParsing);
    if (m_messages) m_messages->ArmAutoShow(m_savedHold, 0);
  }
  if (m_host) m_host->Release();
  if (m_messages) m_messages->Release();
}

// This session's own run sets the same bit, so without the m_begun test its second ParseFile would
// be refused.
bool cParseSession::OtherRunParses() const { return !m_begun && m_host && (m_host->GetMode() & kModeParsing); }

void cParseSession::Begin() {
  const bool first = !m_begun;
  m_begun = 1;
  if (m_host) m_host->SetMode(kModeParsing);
  if (!m_messages) return;
  m_messages->SetStatus(1, "Parsing");
  const int hold = m_messages->ArmAutoShow(1, 0);
  const int signal = m_messages->SetRouting(0);
  // A repeated call would save the run's own settings, and the destructor would then restore
  // those.
  if (first) {
    m_savedHold = hold;
    m_savedSignalMode = signal;
  }
}

bool cParseSession::Run(const std::function<void()>& work, bool project) {
  if (OtherRunParses()) return false;
  if (project) m_projectParsed = 1;
  Begin();
  work();
  return true;
}

int cParseSession::ParseProject() {
  if (OtherRunParses() || !m_index) return 0;
  int parsed = 0;
  Run(
      [&] {
        iSrcFileList* files = nullptr;
        // Leaves parsed at 0, so the caller gets a failure although the run has begun.
        if (m_index->GetFileSet(&files) != 0 || !files) return;
        parsed = files->ParseAll(0) == 0 ? 1 : 0;
        files->Release();
      },
      true);
  return parsed;
}

int cParseSession::ParseFile(iProjectEntry* entry) {
  if (OtherRunParses() || !entry) return 0;
  int parsed = 0;
  Run([&] { parsed = entry->Parse(0) == 0 ? 1 : 0; }, false);
  return parsed;
}
