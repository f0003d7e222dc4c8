'==========
'==========
'==========
' Class Comment
' Author: Smith, John Paul; Prince
Function
Sub )(
End  Sub
rem
attribute vb_name=
