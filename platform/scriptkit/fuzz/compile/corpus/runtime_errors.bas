' kitrun:
' A runtime error stops the macro with its code and line.
Sub main()
  Dim a As Integer, b As Integer
  TestShow "before"
  a = 1
  b = a / (a - 1)
  TestShow "not reached"
End Sub
