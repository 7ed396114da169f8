' kitrun:
' Ctrl+Break stops an endless loop.
Sub main()
  Dim i As Long
  TestPressBreak
  While True
    i = i + 1
  Wend
End Sub
