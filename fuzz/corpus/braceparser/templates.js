const ok = (s) => /^[-_a-z^`|~]+$/.test(s);
function a(x) {
  return `outer ${x ? `inner ${ {k: 1}.k
  } }` : '{'} end` + `${s.replace(/'/g, "")}`;
}
function b() {
}
