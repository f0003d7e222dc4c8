function f(a) {
 var s = "}" + '{' + `}` + /}/;
}
function (x) {}
