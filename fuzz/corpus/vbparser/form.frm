Attribute VB_Name = "Form1"
Begin VB.Form Form1
   Caption = "x"
End
' Created by John Smith, 12/01/2000
Option Explicit
Private Sub Form_Load()
  x = 1 _
    + 2
End Sub ' done
Property Get Name() As String
End Property
#End If
