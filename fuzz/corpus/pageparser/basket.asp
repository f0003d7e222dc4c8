<%@ EnableSessionState=False %>
<%
' =========================
' Basket helpers
' Author: Ana López
' Date: 03/04/2021
' =========================
' =========================

Dim total
Sub AddItem(price, _
            qty)
  total = total + price
End Sub
' Returns the sum.
Function WithTax(rate)
  WithTax = total * (1 + rate)
End Function ' gross
Class Basket
  Public Property Get Count
    Count = 0
  End Property
End Class
%>
<!--#include file="footer.inc"-->
<p>Done</p>
