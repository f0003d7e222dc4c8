

Attribute VB_Name = "Spaced"
' Comment


Public Sub Run()
End Sub
