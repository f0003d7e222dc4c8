<%
Sub Add()
  x = 1
End Sub %>
Sub totals (per row) follow.
<%
Sub Row(x)
%>
<tr><td><%= x %></td></tr>
<% End Sub %>
<script language="javascript">
function f() {
}</script>
<% Function H()
End Function %>
