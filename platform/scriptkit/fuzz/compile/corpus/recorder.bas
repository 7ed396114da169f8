' kitrun:
' The lines the recorder writes: keys with the brace escapes and doubled quotes, verbs with and
' without arguments.
Sub main()
	SendKeys "a"
	SendKeys "{(}"
	SendKeys "{)}"
	SendKeys "{+}"
	SendKeys "{^}"
	SendKeys "{~}"
	SendKeys "{%}"
	SendKeys "{[}"
	SendKeys "{]}"
	SendKeys "{{}"
	SendKeys "{}}"
	SendKeys """"
	TextGotoLine 12
	BufferSaveAllFiles 
	TestShow "a""b"
	TestShow ""
End Sub
