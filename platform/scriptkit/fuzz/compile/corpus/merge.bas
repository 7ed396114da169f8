' kitrun: --late
' A later registration under the same set name replaces TestShow and adds TestLate; the set keeps
' its callback.
Sub main()
  TestShow "redefined"
  TestLate 5
  TestPair 1, 2
End Sub
