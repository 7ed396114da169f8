// The graphics editors as plug-ins of the resource editor: `pixelry` (bitmaps), `emblem` (icons),
// `arrowsmith` (cursors) and `typecase` (raster fonts), one module each from this source
// (EASEL_EDITOR 1, 2, 3 or 4). Each
// fills its descriptor and gives the host a document over the library's: loading and saving the
// resource's bytes, the tools, undo and redo as commands, and strokes from the pointer.
#include <windows.h>

#include <memory>
#include <string>

#include "easel/bitmapdoc.h"
#include "easel/fontedit.h"
#include "easel/fontfile.h"
#include "easel/multiimage.h"
#include "easel/tools.h"
#include "reediting/editor.h"
#include "pf/module.h"

using namespace reedit;

namespace {

// The host's site seen as the library's: message boxes; a question is shown and answered Yes,
// as the host answers its boxes.
class HostSite : public GE_IEditorSite {
 public:
  // The site is borrowed, not owned: nothing here releases it, so it has to outlive the document
  // that holds this adapter.
  explicit HostSite(RE_IResourceItemSite* site) : site_(site) {}
  void ShowMessage(UINT id, const std::string& text) override { site_->ShowMessage(id, text); }
  bool AskYesNo(UINT id, const std::string& text) override {
    site_->ShowMessage(id, text);
    return true;
  }

 private:
  RE_IResourceItemSite* site_;
};

// One character per pixel: '.' white, '#' black, 'o' another colour; over a set mask bit 's'
// where the screen shows through and 'i' where it is inverted.
std::string Picture(GE_CImage& im) {
  // Each row ends in a line break, so a 3x2 image gives 8 characters: two rows of three pixels and
  // one '\n' each.
  std::string out;
  for (int y = 0; y < im.GetHeight(); ++y) {
    for (int x = 0; x < im.GetWidth(); ++x) {
      COLORREF c = GetPixel(im.GetImageDC(), x, y) & 0xFFFFFF;
      // An image without a mask DC counts as unmasked everywhere. In a mask, a pixel that is not
      // black counts as set.
      bool masked = im.GetMaskDC() && (GetPixel(im.GetMaskDC(), x, y) & 0xFFFFFF) != 0;
      out += masked ? (c == 0 ? 's' : 'i') : c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : 'o';
    }
    out += '\n';
  }
  return out;
}

// What the three documents share: the current tool, the stroke, and the commands on the image.
class GraphicsDocument : public RE_IEditorDocument {
 public:
  // The site is wrapped here, in the base, so that a derived class can hand `host_` to its own
  // document while it initialises its members.
  explicit GraphicsDocument(RE_IResourceItemSite* site) : host_(site) {}

  int WriteScript(std::string&) override {
    // The statement names the image's own file, which the framework's file naming gives.
    return E_NOTIMPL;
  }

  // Answers 0 when the command is done, 1 when it can't be carried out now and 2 when the id is
  // unknown. Choosing a tool and undo or redo are handled before the image is looked at, so they
  // don't depend on one being open.
  int OnCommand(unsigned id) override {
    if (id == 38006) return 1;  // the text tool needs its dialog
    // 38006 lies in this range but has been turned away above. `tool_` therefore never names the
    // empty slot of the tool table, and OnPointer can use what GE_GetTool returns without a null
    // test.
    if (id >= 38001 && id <= 38015) {
      tool_ = id;
      return 0;
    }
    GE_CImage* im = Current();
    if (id == 57643) return Undo() ? 0 : 1;
    if (id == 57644) return Redo() ? 0 : 1;
    if (!im || !im->IsDeviceForm()) return 1;
    RECT all{0, 0, im->GetWidth(), im->GetHeight()};
    switch (id) {
      // In these three cases Record runs before the pixels change, so that the undo entry is made
      // while the old picture is still there.
      case 38018: Record(1519); im->InvertRect(all); return 0;
      case 38026: Record(1521); im->FlipRectVertically(all); return 0;
      case 38027: Record(1520); im->FlipRectHorizontally(all); return 0;
      default: return 2;
    }
  }

  // `kind` is 0 for a press, 1 for a move, 2 for a release, 3 for a cancel and 4 for Shift going
  // down. In `flags`, bit 1 means the right button and is read at the press; bit 2 means Shift and
  // is read on moves. The answer is 2 when there is no image in device form to draw on, otherwise
  // 0, even when no stroke is under way.
  int OnPointer(int kind, int x, int y, unsigned flags) override {
    GE_CImage* im = Current();
    if (!im || !im->IsDeviceForm()) return 2;
    POINT p{x, y};
    if (kind == 0) {
      // A second press during a stroke is ignored. Replacing the running stroke would lose its
      // snapshot and leave its tool without EndTrack.
      if (stroke_ && stroke_->Active()) return 0;
      CDrawingTool* tool = GE_GetTool(tool_);
      LOGPEN pen{PS_SOLID, {1, 1}, foreground_};
      LOGBRUSH brush{BS_SOLID, background_, 0};
      // The tools are shared by the documents of the module, so this document's colours and the
      // one pixel wide solid pen are set again at each press.
      tool->SetDrawingOptions(pen, brush, foreground_, background_);
      // Has to come before Press, because the fill, pencil, brush and eraser tools already draw
      // during it.
      if (tool->ChangesImage()) Record(tool->GetName());
      right_ = flags & 1;
      stroke_ = std::make_unique<GE_CStroke>(*tool, *im);
      stroke_->Press(p, right_);
      // A tool that does all its work at the press leaves the stroke inactive, and no release will
      // be handled for it. The picked colour is therefore fetched here; for the other strokes case
      // 2 does it.
      if (!stroke_->Active()) Picked(*tool);
      return 0;
    }
    if (!stroke_ || !stroke_->Active()) return 0;
    CDrawingTool& tool = *GE_GetTool(tool_);
    switch (kind) {
      case 1: stroke_->Move(p, flags & 2); break;
      case 2: stroke_->Release(); Picked(tool); break;
      case 3:
        // Cancel puts the pixels back from the stroke's own snapshot. Revoke then takes back the
        // entry recorded at the press, under the same ChangesImage test that decided on recording
        // it.
        stroke_->Cancel();
        if (tool.ChangesImage()) Revoke();
        break;
      case 4: stroke_->ShiftPressed(); break;
    }
    return 0;
  }

 protected:
  // May return null when nothing is open; OnCommand and OnPointer test for that and for the device
  // form before they draw.
  virtual GE_CImage* Current() = 0;
  // Opens an undo entry under the string id `description`. The callers in this class do so before
  // they touch the pixels, and a cancelled stroke is matched by one Revoke.
  virtual void Record(UINT description) = 0;
  virtual void Revoke() = 0;
  // False means there was nothing to take back, which OnCommand passes on as 1.
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;

  // As a base member it is built before the derived class's document and destroyed after it, so a
  // document that was given it can use it for its whole life.
  HostSite host_;

 private:
  // The eye dropper's colour becomes the foreground after a left stroke, else the background.
  void Picked(CDrawingTool& tool) {
    if (tool_ != 38004) return;
    // The cast holds because command 38004 is the slot in which the tool table puts the eye
    // dropper.
    COLORREF c = static_cast<CEyeDropTool&>(tool).GetPickedColor();
    (right_ ? background_ : foreground_) = c;
  }

  // 38010 is the pencil, so a new document can be drawn on before a tool has been chosen.
  UINT tool_ = 38010;
  // After a pick these can hold more than plain RGB values: a palette index, or the special screen
  // and inverse colours. They go to the tools unchanged, and the tools split or resolve them.
  COLORREF foreground_ = RGB(0, 0, 0), background_ = RGB(255, 255, 255);
  bool right_ = false;
  // A finished stroke stays here until the next press replaces it, so a non-null pointer alone
  // doesn't mean that one is running; ask Active().
  std::unique_ptr<GE_CStroke> stroke_;
};

#if EASEL_EDITOR == 1

class BitmapDocument : public GraphicsDocument {
 public:
  explicit BitmapDocument(RE_IResourceItemSite* site) : GraphicsDocument(site), doc_(host_) {}
  int InitNewResource() override { return doc_.InitNewResource(80, 50, 4); }  // the wizard's first values
  // The second buffer is not used. The result of the library's loader is handed to the host as it
  // is.
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>&) override {
    return doc_.LoadResourceData(data);
  }
  int SaveToFile(std::vector<uint8_t>& data) override { return doc_.SaveResourceData(data); }
  // The state travels through a different pair of calls than the resource: SaveEditorData writes
  // it and LoadFileData reads it back. Change the two together.
  int SaveState(std::vector<uint8_t>& data) override { return doc_.SaveEditorData(data); }
  int LoadState(const std::vector<uint8_t>& data) override { return doc_.LoadFileData(data); }
  int OnCommand(unsigned id) override {
    switch (id) {
      case 14005: doc_.ChangeBitDepth(1); return 0;
      case 14006: doc_.ChangeBitDepth(4); return 0;
      case 14007: doc_.ChangeBitDepth(8); return 0;
      case 14028:
        // Compression is a toggle, and it is refused with 1 as long as the document says it can't
        // be saved compressed.
        if (!doc_.CanSaveCompressed()) return 1;
        doc_.SetSaveCompressed(!doc_.GetSaveCompressed());
        return 0;
      default: return GraphicsDocument::OnCommand(id);
    }
  }
  // A bitmap resource has a single image, so 0 is the one index that can be selected.
  int SelectElement(int index) override { return index == 0 ? 0 : 1; }
  // The undo line appears only when there is something to describe, and the pixels only when the
  // image is in device form, since Picture reads them through its DC.
  std::string Dump() override {
    GE_CImage* im = doc_.GetImage();
    if (!im) return "no image\n";
    std::string out = "bitmap " + std::to_string(im->GetWidth()) + "x" + std::to_string(im->GetHeight()) + ", " +
                      std::to_string(im->GetBitDepth()) + " bits, save compressed " +
                      (doc_.GetSaveCompressed() ? "on" : "off") + "\n";
    if (!doc_.UndoDescription().empty()) out += "undo: " + doc_.UndoDescription() + "\n";
    return out + (im->IsDeviceForm() ? Picture(*im) : "");
  }

 protected:
  GE_CImage* Current() override { return doc_.GetImage(); }
  void Record(UINT description) override { doc_.RecordPixelChange(description); }
  void Revoke() override { doc_.RevokeLastAction(); }
  bool Undo() override { return doc_.Undo(); }
  bool Redo() override { return doc_.Redo(); }

 private:
  CBitmapEditorDoc doc_;
};

using Document = BitmapDocument;
// aaffb040-f851-101a-afe9-56f8ea4911ae
const uint8_t kClsid[16] = {0x40, 0xB0, 0xFF, 0xAA, 0x51, 0xF8, 0x1A, 0x10,
                            0xAF, 0xE9, 0x56, 0xF8, 0xEA, 0x49, 0x11, 0xAE};
constexpr uint32_t kTemplate = 1102, kMenu = 1103;

#elif EASEL_EDITOR == 4

// The font: the glyph of the current code is the image the tools draw on.
class FontDocument : public GraphicsDocument {
 public:
  explicit FontDocument(RE_IResourceItemSite* site) : GraphicsDocument(site) {}
  // The font is replaced underneath `glyphs_`, so Reset has to follow before a glyph is chosen
  // from the new one. A failing Choose is reported as lack of memory.
  int InitNewResource() override {
    GE_NewFont(glyphs_.GetFont(), 32, 127, 12, 400, 0x10, 0, false, false, false, false);  // the wizard's first values
    glyphs_.Reset();
    return glyphs_.Choose(32) ? 0 : E_OUTOFMEMORY;
  }
  // The font is read straight into the one being edited. A refusal shows its message and returns
  // its own result code before Reset and Choose are reached. On success the first character of the
  // font becomes the current one.
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>&) override {
    GE_FontRefusal why;
    if (!GE_ReadFont(data.data(), data.size(), glyphs_.GetFont(), &why)) {
      host_.ShowMessage(why.messageId, why.message);
      return why.result;
    }
    glyphs_.Reset();
    return glyphs_.Choose(glyphs_.GetFont().glyphs.GetFirst()) ? 0 : E_FAIL;
  }
  int SaveToFile(std::vector<uint8_t>& data) override {
    // The tools draw on the glyph's separate image, while GE_WriteFont gets only the font. Without
    // this call the latest strokes on the current character would be missing from the bytes.
    glyphs_.Store();
    std::string error;
    if (!GE_WriteFont(glyphs_.GetFont(), data, &error)) {
      host_.ShowMessage(0, error);
      return E_FAIL;
    }
    return 0;
  }
  // The state is the complete font in its resource form, so restoring it takes the same path as
  // loading, Reset included, and the current character goes back to the first one.
  int SaveState(std::vector<uint8_t>& data) override { return SaveToFile(data); }
  int LoadState(const std::vector<uint8_t>& data) override { return LoadFromFile(data, {}); }
  // `select N`: the character of code N becomes the one edited.
  int SelectElement(int code) override { return glyphs_.Choose(code) ? 0 : 1; }
  std::string Dump() override {
    GE_CImage* glyph = glyphs_.GetGlyph();
    if (!glyph) return "no font\n";
    GE_Font& font = glyphs_.GetFont();
    std::string out = "font " + std::string(font.Version() == 0x300 ? "3.0" : "2.0") + ", codes " +
                      std::to_string(font.glyphs.GetFirst()) + "-" + std::to_string(font.glyphs.GetLast()) +
                      ", face \"" + font.face + "\"\nchar " + std::to_string(glyphs_.GetCode()) + ", " +
                      std::to_string(glyph->GetWidth()) + "x" + std::to_string(glyph->GetHeight()) + "\n";
    // An empty text stands for no undo entry, and the line is then left out.
    const char* undo = GE_UndoDescriptionText(glyphs_.GetUndoList().LastDescription());
    if (!undo[0]) return out + Picture(*glyph);
    return out + "undo: " + undo + "\n" + Picture(*glyph);
  }

 protected:
  GE_CImage* Current() override { return glyphs_.GetGlyph(); }
  void Record(UINT description) override { glyphs_.RecordPixelChange(description); }
  void Revoke() override { glyphs_.GetUndoList().Revoke(); }
  bool Undo() override { return glyphs_.GetUndoList().Undo(); }
  bool Redo() override { return glyphs_.GetUndoList().Redo(); }

 private:
  GE_CFontGlyphs glyphs_;
};

using Document = FontDocument;
// 7292a280-22c2-101b-afe9-04021c007002
const uint8_t kClsid[16] = {0x80, 0xA2, 0x92, 0x72, 0xC2, 0x22, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
constexpr uint32_t kTemplate = 2201, kMenu = 2202;

#else

class MultiImageDocument : public GraphicsDocument {
 public:
  MultiImageDocument(RE_IResourceItemSite* site, GE_IconKind kind) : GraphicsDocument(site), doc_(kind, host_) {}
  // The library answers with a positive number on success, the host expects 0.
  int InitNewResource() override { return doc_.InitNewResource() > 0 ? 0 : E_OUTOFMEMORY; }
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>&) override {
    return doc_.LoadResourceData(data.data(), data.size());
  }
  int SaveToFile(std::vector<uint8_t>& data) override { return doc_.SaveResourceData(data); }
  int SaveState(std::vector<uint8_t>& data) override { return doc_.SaveResourceData(data); }
  int LoadState(const std::vector<uint8_t>& data) override { return LoadFromFile(data, {}); }
  int OnCommand(unsigned id) override {
    // Only the cursor editor takes this command. In the icon editor it falls through to the base
    // class, which doesn't know it and draws nothing.
    if (id == 41032 && hotspotKind_) {  // Set Hotspot: the next press sets it
      hotspotMode_ = true;
      return 0;
    }
    return GraphicsDocument::OnCommand(id);
  }
  // While the hot spot is being set, pointer events don't reach the tools. On a 32x32 image a
  // press at (31,31) sets the spot, while one at (32,0) is swallowed and the mode stays on.
  int OnPointer(int kind, int x, int y, unsigned flags) override {
    GE_CImage* im = doc_.GetCurrentImage();
    if (hotspotMode_ && kind == 0 && im) {
      // A press inside the image sets the hot spot and ends the mode.
      if (x >= 0 && y >= 0 && x < im->GetWidth() && y < im->GetHeight()) {
        doc_.SetHotspot(POINT{x, y});
        // The release that follows goes to the base class, which ignores it because no stroke was
        // begun.
        hotspotMode_ = false;
      }
      return 0;
    }
    if (hotspotMode_) return 0;
    return GraphicsDocument::OnPointer(kind, x, y, flags);
  }
  int SelectElement(int index) override {
    // The sign is tested before the cast, since -1 would turn into a huge index. A null image
    // means there is none at that index.
    GE_CImage* im = index >= 0 ? doc_.GetImage((size_t)index) : nullptr;
    if (!im) return 1;
    doc_.SetCurrentImage(im);
    return 0;
  }
  std::string Dump() override {
    std::string out;
    for (size_t i = 0; i < doc_.GetImageCount(); ++i) {
      GE_CImage* im = doc_.GetImage(i);
      out += "image " + std::to_string(i) + ": " + doc_.GetImageDescription(im) + ", " +
             std::to_string(im->GetWidth()) + "x" + std::to_string(im->GetHeight()) + ", " +
             std::to_string(im->GetBitDepth()) + " bits";
      if (hotspotKind_) out += ", hot spot " + std::to_string(im->GetHotSpot().x) + "," + std::to_string(im->GetHotSpot().y);
      out += im == doc_.GetCurrentImage() ? " (current)\n" : "\n";
    }
    if (!doc_.UndoDescription().empty()) out += "undo: " + doc_.UndoDescription() + "\n";
    if (GE_CImage* im = doc_.GetCurrentImage()) out += Picture(*im);
    return out;
  }

 protected:
  GE_CImage* Current() override { return doc_.GetCurrentImage(); }
  void Record(UINT description) override { doc_.RecordPixelChange(description); }
  void Revoke() override { doc_.RevokeLastAction(); }
  bool Undo() override { return doc_.Undo(); }
  bool Redo() override { return doc_.Redo(); }

 private:
  GE_CMultiImageDoc doc_;
  bool hotspotKind_ = EASEL_EDITOR == 3;
  // Switched on by command 41032 and off by the first press inside the image.
  bool hotspotMode_ = false;
};

#if EASEL_EDITOR == 2
// Each build gives its class the name Document, which is what lets CreateDocument below be the
// same for the four editors.
struct Document : MultiImageDocument {
  explicit Document(RE_IResourceItemSite* site) : MultiImageDocument(site, GE_IconKind::kIcon) {}
};
// 71c92480-162b-101b-afe9-04021c007002
const uint8_t kClsid[16] = {0x80, 0x24, 0xC9, 0x71, 0x2B, 0x16, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
constexpr uint32_t kTemplate = 1600, kMenu = 1603;
#else
struct Document : MultiImageDocument {
  explicit Document(RE_IResourceItemSite* site) : MultiImageDocument(site, GE_IconKind::kCursor) {}
};
// ff4e7720-18b4-101b-afe9-04021c007002
const uint8_t kClsid[16] = {0x20, 0x77, 0x4E, 0xFF, 0xB4, 0x18, 0x1B, 0x10,
                            0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02};
constexpr uint32_t kTemplate = 1900, kMenu = 1804;
#endif

#endif

// The graphics editors' common part of the descriptor: the tool bar and the tool palette.
const uint32_t kToolBar[11] = {57643, 57644, 0, 57635, 57634, 57637, 0, 38027, 38026, 0, 38018};
// The order is that of the palette, not of the ids. Each id from 38001 to 38015 occurs once,
// including 38006, which OnCommand turns away. FillEditorInfo repeats the length as a literal.
const uint32_t kPalette[15] = {38003, 38010, 38001, 38002, 38015, 38009, 38005, 38004,
                               38006, 38011, 38013, 38007, 38012, 38014, 38008};

// Nothing here keeps the pointer, so the caller takes over the new document. The property window
// is not used.
RE_IEditorDocument* CreateDocument(RE_IResourceItemSite* site, RE_IPropertyWindow*) { return new Document(site); }

int EditorDllInitialize() { return 0; }
int EditorDllTerminate() { return 0; }

}  // namespace

// The descriptor is cleared first, so fields that are not set below keep their default. The
// command arrays are passed by pointer and stay in this module, so they are valid only while it is
// loaded.
void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  std::copy(std::begin(kClsid), std::end(kClsid), info->clsid);
  info->templateId = kTemplate;
  info->createDocument = CreateDocument;
  info->viewClass = nullptr;
  info->toolBarBitmap = 1334;
  info->toolBarCommands = kToolBar;
  // Has to equal the number of entries in `kToolBar`, zeros included; `paletteCount` is tied to
  // `kPalette` in the same way.
  info->toolBarCount = 11;
  info->paletteBitmap = 1333;
  info->paletteCommands = kPalette;
  info->paletteCount = 15;
  info->paletteColumns = 3;
  info->menuId = kMenu;
  info->inPlaceMenuId = kMenu;
}

// The two entry points without arguments are exported under their stdcall names, where "@0" is the
// size of the arguments in bytes; FillEditorInfo goes out undecorated. A host that looks them up
// by name depends on this exact spelling.
PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", EditorDllTerminate)
PF_EXPORT(0, "FillEditorInfo", FillEditorInfo)
PF_EXPORTS_END
