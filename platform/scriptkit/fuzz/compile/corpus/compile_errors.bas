' kitrun:
' Compile errors: each one reported with its line; nothing runs.
Sub main()
  Dim a As Integer
  a = (1 + 2
  NoSuchCommand 1, 2
  TestPair 1
  Dim o As NOSUCHTYPE
  If a Then
    TestShow "x"
  s = "unterminated
  For i = 1 To 2
  Next j
End Sub

Sub main()
End Sub
