// The editor library's source parser as the project manager drives it: the parse-project
// interface over the browser document's own database (its source index), so that the database
// file beside the project has one owner and the class views read what the project parsed. The
// application registers it with the project manager when it starts (when the project manager is
// loaded) and takes it back before its document goes.
#pragma once

#include "roster_dictparser.h"

class cSourceIndex;

class cDocumentParser final : public roster::DictionaryParser {
 public:
  explicit cDocumentParser(cSourceIndex* index);

  // Hands the parser to the project manager in place of the one it has (whose database is
  // closed first); false when the project manager is not loaded.
  bool Register();
  // Takes the parser back (the project manager then has none).
  void Unregister();

 protected:
  bool OpenStore(const char* path) override;
  bool CreateStore(const char* path) override;
  bool SaveStore() override;
  void CloseStore() override;
  void SaveFailed() override;
  void Parsed() override;
  // The parse runs in the browser's parse run: "Parsing" in the status pane, the parse bit in the
  // environment's mode word, "Parse Completed" or "Parse Cancelled" after a project's parse.
  void RunParse(const std::function<void()>& work, bool project) override;
  void StopParsing() override;
  bool LastParseStopped() override { return m_lastStopped; }

 private:
  cSourceIndex* m_index;
  bool m_registered = false;
  bool m_runEnded = false;  // a parse run ended and the views heard of its change
  bool m_lastStopped = false;  // the user stopped the last parse run
};
