Sub A(
_
_