' kitrun: --entry Calc --arg i:300 --arg l:70000
Sub Calc(a As Integer, b As Long)
  TestShow "calc " & a & " " & b
End Sub
