// Row pictures of the browser lists (see bmpbox.h).
#include "bmpbox.h"

cMaskedBitmapBox::~cMaskedBitmapBox() { Free(); }

void cMaskedBitmapBox::Free() {
  if (m_image) DeleteObject(m_image);
  if (m_mask) DeleteObject(m_mask);
  m_image = m_mask = nullptr;
  m_width = m_height = 0;
}

bool cMaskedBitmapBox::Load(HINSTANCE module, int id, COLORREF transparent) {
  Free();
  HBITMAP image = LoadBitmapA(module, MAKEINTRESOURCEA(id & 0xFFFF));
  if (!image) return false;
  BITMAP info{};
  GetObjectA(image, sizeof info, &info);
  HDC screen = GetDC(nullptr);
  HDC imageDc = CreateCompatibleDC(screen);
  HDC maskDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP mask = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  HGDIOBJ oldImage = SelectObject(imageDc, image);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  // The mask is 1 exactly where the image has the transparent colour ...
  SetBkColor(imageDc, transparent);
  BitBlt(maskDc, 0, 0, info.bmWidth, info.bmHeight, imageDc, 0, 0, SRCCOPY);
  // ... and those pixels of the image become black, so that painting ORs nothing onto them.
  SetTextColor(imageDc, RGB(255, 255, 255));
  SetBkColor(imageDc, RGB(0, 0, 0));
  BitBlt(imageDc, 0, 0, info.bmWidth, info.bmHeight, maskDc, 0, 0, SRCAND);
  SelectObject(imageDc, oldImage);
  SelectObject(maskDc, oldMask);
  DeleteDC(imageDc);
  DeleteDC(maskDc);
  m_image = image;
  m_mask = mask;
  m_width = info.bmWidth;
  m_height = info.bmHeight;
  return true;
}

void cMaskedBitmapBox::Paint(HDC dc, int x, int y) const {
  if (!m_image) return;
  HDC imageDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HGDIOBJ oldImage = SelectObject(imageDc, m_image);
  HGDIOBJ oldMask = SelectObject(maskDc, m_mask);
  // The mask keeps the background where the picture is transparent and blackens the rest; the
  // image then fills the black.
  const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, x, y, m_width, m_height, maskDc, 0, 0, SRCAND);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  BitBlt(dc, x, y, m_width, m_height, imageDc, 0, 0, SRCPAINT);
  SelectObject(imageDc, oldImage);
  SelectObject(maskDc, oldMask);
  DeleteDC(imageDc);
  DeleteDC(maskDc);
}
