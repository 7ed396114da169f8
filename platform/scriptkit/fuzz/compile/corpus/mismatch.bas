' kitrun:
Sub main()
  Dim n As Long
  n = "12"
  TestShow "converted " & n
  n = "twelve"
End Sub
