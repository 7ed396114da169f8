' kitrun:
Sub main()
  Dim a As Integer
  Dim o As New TESTOBJECT
  a = 32767
  TestShow "before"
  a = a + 1
End Sub
