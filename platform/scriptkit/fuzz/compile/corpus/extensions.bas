' kitrun:
' Extension commands and functions: arguments by position, results, by-reference parameters.
Sub main()
  Dim n As Long, t As String, w As Integer
  TestPair 5, 70000
  TestPair -3, -70000
  TestShow "add " & TestAdd(40, 2)
  TestShow "concat " & TestConcat("left", "right")
  n = 21: t = "text"
  TestSwap n, t
  TestShow "swapped " & n & " " & t
  w = 4
  TestSwap w, t
  TestShow "swapped again " & w & " " & t
  TestSwap 5, "literal"
  TestSwap (n), t
  TestShow "by value " & n & " " & t
  TestOptional 1
  TestOptional 1, 2
  TestOptional 1, , 3
  testshow "any case"
  TESTSHOW "upper case"
  Call TestShow("called")
  TestShow(TestAdd(TestAdd(1, 2), 3))
End Sub
