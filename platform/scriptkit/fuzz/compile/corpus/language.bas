' kitrun:
' The language forms: procedures, types, operators, control flow and literals.
Option Explicit
Dim counter As Long

Function Twice(ByVal n As Integer) As Integer
  Twice = n * 2
End Function

Function Fact(n As Long) As Long
  If n <= 1 Then
    Fact = 1
    Exit Function
  End If
  Fact = n * Fact(n - 1)
End Function

Sub Bump(v As Long, ByVal w As Long)
  v = v + 1
  w = w + 1
  counter = counter + 1
End Sub

SUB Main()
  DIM a AS Integer, b As Long, s As String
  a = 7: b = 100000
  s = "quote "" inside"
  TestShow s
  TestShow "arith " & (a + 3) * 2 - 1 & " " & b \ 7 & " " & b Mod 7 & " " & -a & " " & 17 / 5
  TestShow "compare " & (a = 7) & " " & (a <> 7) & " " & (a < b) & " " & ("abc" < "abd") & " " & (s = "x")
  TestShow "logic " & (True And False) & " " & (True Or False) & " " & Not 0 & " " & (6 And 3) & " " & (6 Or 3)
  TestShow "twice " & Twice(21) & " fact " & Fact(10)
  Dim x As Long, y As Long
  x = 1: y = 1
  Bump x, y
  Bump x, (y)
  TestShow "byref " & x & " byval " & y & " counter " & counter
  If a > 10 Then
    TestShow "wrong"
  ElseIf a > 5 Then
    TestShow "elseif taken"
  Else
    TestShow "wrong"
  End If
  If a = 0 Then TestShow "wrong" Else TestShow "one-line else"
  Dim i As Integer, total As Long
  For i = 10 To 1 Step -3
    total = total + i
  Next i
  TestShow "for " & total & " ends at " & i
  For i = 1 To 100
    If i = 4 Then Exit For
  Next
  TestShow "exit for at " & i
  Do While i < 9
    i = i + 2
  Loop
  TestShow "do while " & i
  While i > 0
    i = i - 4
  Wend
  TestShow "wend " & i
  Do
    i = i + 1
    If i > 2 Then Exit Do
  Loop
  TestShow "exit do " & i
  TestShow "constants " & kFocusTextView & " " & kMemberBuffer & " " & kBig & " " & kGreeting & " " & kfocustextview
  s = "a" + "b"
  TestShow "plus " & s & " " & &HFF & " " & &HFFFF
  early
  TestShow "done"
End Sub

sub early()
  testshow "in early"
  exit sub
  TestShow "not reached"
end sub
