<%@ Language=VBScript %>
<html>
<script language="JavaScript">
// Checks the form.
function check(form) {
  return form.name.value != "}";
}

/* Empties the form. */
function clear(form)
{
  form.reset(); /* a {
  comment */ }
</script>
Function keys are listed below.
</html>
