Attribute VB_Name = "Twice"
#If A Then
Public Function F() As Long: F = 1: End Function
#Else
Public Function f() As Long: f = 2: End Function
#End If
' trailing
Sub G: End Sub