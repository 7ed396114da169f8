// The edition library `crest`: the product caption, the edition answers and the product icon
// "IDEICON". Its four answers are exported by number only.
#pragma once

#include <windows.h>

enum CrestExport : WORD {
  kCrestGetProductCaption = 1,
  kCrestIsJavaEdition = 2,
  kCrestIsCppEdition = 3,
  kCrestIsLimitedEdition = 4,
};

using CrestCaptionProc = const char* (*)(void);
using CrestAnswerProc = int (*)(void);
