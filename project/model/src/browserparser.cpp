// The project manager's own parser (roster_parser.h): the parse-project interface over a browser
// dictionary of its own, its database file beside the project (".BRO"). The main program gets it
// when the project manager starts; the editor library's parser, over its browser document's
// database, takes its place when the editor starts.
#include "brmodel.h"
#include "parsestate.h"
#include "roster.h"
#include "roster_dictparser.h"
#include "roster_parser.h"

namespace browserparser {

namespace {

class BrowserParser final : public roster::DictionaryParser {
 public:
  BrowserParser() : DictionaryParser(&dict_) {}

 protected:
  void SaveFailed() override { roster::StatusText("Error writing the parsed information", 3); }
  // The members' Parsed state follows, as the parser's notices make it follow (when it is the
  // parser in use).
  void Parsed() override {
    if (roster::CurrentParserLink() == this) parsestate::RefreshParsedFlags();
  }

 private:
  cBrDictionary dict_;
};

}  // namespace

}  // namespace browserparser

namespace roster {
ParserLink* BrowserDatabaseParser() {
  // Lives as long as the library and is never destroyed: the parsed classes live in the browser
  // model's pools, which go before it at exit. Closing or forgetting the project closes its
  // database and frees what was parsed, so nothing parsed is left in the pools by then.
  static auto* parser = new browserparser::BrowserParser;
  return parser;
}
}  // namespace roster
