' kitrun:
Sub main()
  Dim o As TESTOBJECT
  TestShow "before"
  o.Message 1
End Sub
