Attribute VB_Name = "Fixture"
'==========================================
' Class Comment: text helpers of the fixture
' Author: Ana María López
' Date: 03/04/2021
'==========================================
Option Explicit

Private m_count As Long

' Doubles a number.
' Author: John Smith
' Date: 12/01/2000
Public Function Twice(ByVal n As Long) As Long
    ' the inner comment stays in the body
    Twice = n * 2
End Function

#If DEBUG_MODE Then
Private Sub Trace(ByVal text As String)
    Debug.Print text
End Sub
#End If
