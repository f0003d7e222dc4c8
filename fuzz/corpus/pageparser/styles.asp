<html>
<style>
/* Author: Jane Doe
   height: 1px; */
</style>
<script language="JavaScript" runat="server">
'use strict';
var s = 'a' +
  'b';
function one(x) {
  return x;
}
</script>
<%
' a note
Sub Two()
End Sub
%>
</html>
