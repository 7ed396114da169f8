// Re-reading one declaration for the source writers: for each declarator, where its storage,
// access and inline keywords, its name and its pure specifier stand, with the texts and codes
// the model would give it. Absent keywords have length 0 at the declaration's start, where they
// would be inserted.
#pragma once

#include <vector>

#include "brmodel.h"
#include "brparser.h"

struct cBrExtentRecord {
  sExtent storage, access, inlineKw, name, pure, value;
  int32_t declaratorStart = -1;
  sExtent declaration;
  cStr typeName, declarator, symbolText, className;
  int nameOffset = -1;
  int nameLength = 0;
  int kind = 0;
  int storageCode = 0;
  int inlineCode = 0;
  int accessCode = 0;
  // The default arguments, one per parameter (see cBrDeclaratorReader::defaultPos).
  std::vector<sExtent> defaults;
  // Where a definition's body begins (start -1 for a declaration): the head ends before it.
  sExtent body;
};

// Reads exactly the declaration in `text` (a member of `className` when that is not empty) with
// the dictionary's macros. Answers 0, or 0x80000008 when the text met any parse message; the
// records read are kept in either case.
uint32_t BrReadDeclaration(cBrDictionary& dict, const cStr& text, const cStr& className,
                           std::vector<cBrExtentRecord>* records);
// Adds `delta` to the start of every extent of the record that is there.
void BrShiftExtents(cBrExtentRecord* record, int32_t delta);
