' kitrun: --entry OnBackupFile --arg s:C:\work --arg s:file.c
Sub main()
  TestShow "main"
End Sub

Sub OnBackupFile(dir As String, file As String)
  TestShow "backup " & dir & "\" & file
End Sub
