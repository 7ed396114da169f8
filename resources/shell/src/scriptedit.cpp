// The edit list of one source file and its pass (see atelier/scriptedit.h).
#include "atelier/scriptedit.h"

#include <algorithm>

#include "atelier/container.h"

namespace atelier {

// Collects the edits of one source file in file order, so that Apply can rebuild the text in a
// single forward pass. Records with a start fill the first placed_ slots, sorted by it; records
// with kNoText follow in the order added and become text at the end of the file. Apply depends on
// that split. With starts 10 and 30 placed, a new 10 goes between them.
void CScriptEditList::Insert(const SCRIPTEDIT& edit) {
  if (edit.nStart == kNoText) {
    records_.push_back(edit);
    return;
  }
  // After every placed record whose start is not above the new one's: equal starts keep the order
  // in which they were added.
  size_t at = placed_;
  while (at > 0 && edit.nStart < records_[at - 1].nStart) --at;
  records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), edit);
  ++placed_;
}

void CScriptEditList::AddReplace(uint32_t start, uint32_t end, void* object, int flag) {
  // Without a start there is no old span to skip, so the end is dropped as well and the object is
  // appended.
  Insert(SCRIPTEDIT{start, start == kNoText ? kNoText : end, EDIT_REPLACE, object, flag});
  changed_ = true;
}

void CScriptEditList::AddDelete(uint32_t start, uint32_t end) {
  Insert(SCRIPTEDIT{start, end, EDIT_DELETE, nullptr, 0});
  changed_ = true;
}

void CScriptEditList::AddRecordMove(uint32_t start, uint32_t end, RE_IRecordList* records, int position) {
  // Moves leave changed_ alone: they alter no text, and a list holding nothing else makes Apply
  // return before it reads the file.
  Insert(SCRIPTEDIT{start, end, EDIT_MOVERECORD, records, position});
}

void CScriptEditList::AddMove(uint32_t start, uint32_t end, void* object, int flag) {
  Insert(SCRIPTEDIT{start, end, EDIT_MOVE, object, flag});
}

HRESULT CScriptEditList::Apply(const std::string& fileName, const WriteFn& write, const MoveFn& move,
                               const ReportFn& report) {
  // Denying every other access: a file another program holds cannot be patched.
  HANDLE h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
      if (report) report(IDS_SCRIPT_OPEN_ELSEWHERE, fileName);
      return static_cast<HRESULT>(0x80070002);
    }
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return static_cast<HRESULT>(0x80070003);
    return E_FAIL;
  }
  if (!changed_) {
    // Only moves: nothing in the file changes.
    CloseHandle(h);
    return S_OK;
  }
  std::string file;
  {
    LARGE_INTEGER size{};
    // Staying below 2 GB lets the remaining length fit the DWORD passed to ReadFile and keeps
    // offsets within the range of int.
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (1LL << 31);
    if (ok) {
      file.resize(static_cast<size_t>(size.QuadPart));
      size_t at = 0;
      while (ok && at < file.size()) {
        DWORD got = 0;
        // Zero bytes before the expected size counts as failure; otherwise the loop would spin
        // without advancing.
        ok = ReadFile(h, file.data() + at, static_cast<DWORD>(file.size() - at), &got, nullptr) && got > 0;
        at += got;
      }
    }
    if (!ok) {
      CloseHandle(h);
      return E_FAIL;
    }
  }
  std::string out;
  Commits commits;
  out.reserve(file.size() + 256);
  size_t p = 0;
  bool restCopied = false;
  // Copies old text from p up to `end` and never moves p back, so spans that overlap are not
  // copied twice. With "abcdef", a delete of 1 to 3 and a move of 4 to 6, out grows "a", "ad",
  // "adef", and the move is told its new start is 2.
  auto copyTo = [&](size_t end) {
    end = std::min(end, file.size());
    if (end > p) out.append(file, p, end - p);
    p = std::max(p, end);
  };
  for (size_t i = 0; i < records_.size(); ++i) {
    const SCRIPTEDIT& r = records_[i];
    if (r.nStart == kNoText) {
      // The first unplaced record flushes the remaining old text; later ones follow directly
      // behind it.
      if (!restCopied) {
        copyTo(file.size());
        restCopied = true;
      }
      HRESULT hr = write(out, r.pObject, r.nFlag, commits);
      if (FAILED(hr)) {
        CloseHandle(h);
        return hr;
      }
      continue;
    }
    copyTo(r.nStart);
    const size_t oldStart = std::min<size_t>(r.nStart, file.size());
    const size_t oldEnd = std::max(oldStart, std::min<size_t>(r.nEnd, file.size()));
    switch (r.nKind) {
      case EDIT_REPLACE: {
        HRESULT hr = write(out, r.pObject, r.nFlag, commits);
        if (FAILED(hr)) {
          CloseHandle(h);
          return hr;
        }
        // An object that wrote nothing keeps its old text (dropping it would lose the statement).
        if (hr == kNothingWritten) copyTo(oldEnd);
        p = std::max(p, oldEnd);
        break;
      }
      case EDIT_DELETE:
        p = std::max(p, oldEnd);
        break;
      case EDIT_MOVERECORD:
        // The new position is captured now, while out ends exactly where the span begins, but
        // handed over only after the file has been replaced. A failed pass therefore leaves the
        // known positions matching the old file.
        commits.push_back([records = static_cast<RE_IRecordList*>(r.pObject), at = r.nFlag,
                           to = static_cast<int>(out.size())] { records->MoveStart(at, to); });
        copyTo(oldEnd);
        break;
      case EDIT_MOVE:
        commits.push_back([&move, to = static_cast<uint32_t>(out.size()), object = r.pObject, flag = r.nFlag] {
          move(to, object, flag);
        });
        copyTo(oldEnd);
        break;
      default:
        break;
    }
    if (i + 1 == records_.size()) copyTo(file.size());
  }
  // Closed before the replacement, since this handle denies every other access to the file.
  CloseHandle(h);
  // The new text replaces the file only once it is whole.
  std::vector<uint8_t> bytes(out.begin(), out.end());
  if (!ReplaceFileSafely(fileName, bytes)) return E_FAIL;
  for (auto& commit : commits) commit();
  return S_OK;
}

}  // namespace atelier
