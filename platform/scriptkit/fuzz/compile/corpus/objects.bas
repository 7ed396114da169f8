' kitrun:
' Script objects: creation, members, objects returned by functions, references released when
' reassigned or out of scope; structures passed by reference.
Sub UseLocal()
  Dim o As New TESTOBJECT
  o.Message 1
End Sub

Function Make() As TESTOBJECT
  Set Make = New TESTOBJECT
End Function

Sub main()
  Dim a As TESTOBJECT, b As TESTOBJECT
  Set a = New TESTOBJECT
  a.Message 7
  a.Message 8
  TestShow "count " & a.Count & " " & a.Count()
  Set b = a
  TestShow "same " & (a Is b)
  Set b = Nothing
  UseLocal
  Dim c As TEST2OBJECT
  Set c = a.GetTest2()
  c.T2Message
  Set c = a.GetTest2
  Set c = Nothing
  Set b = Make()
  b.Message 9
  a.TestDefault 1, 2
  a.TestDefault 1, 2, 3, 4
  TestShow "pair " & a.Pair(3, 4)
  a.Name = "widget"
  TestShow "name " & a.Name
  Dim st As TESTSTRUCT, copy As TESTSTRUCT
  st.ix = 10: st.iy = -3: st.lval = 123456: st.sval = "s"
  a.TestStruct st
  TestShow "struct " & st.ix & " " & st.iy & " " & st.lval & " " & st.sval
  a.TestStruct st
  TestShow "struct " & st.ix & " " & st.iy & " " & st.lval & " " & st.sval
  copy = st
  copy.sval = "copy"
  TestShow "copy " & copy.ix & " " & copy.sval & " original " & st.sval
  Dim p As TESTPLAIN
  p.a = 2: p.b = 3
  a.Plain p
  TestShow "plain " & p.a & " " & p.b
End Sub
