// Library of helpers.
// Author: John Smith

var x = 1;

/**
 * Adds.
 */
function add(a, b) {
    return a + b;
}

var anon = function (a) {
    return a;
};

function (q) { return q; }

// held

function f(s) {
    var re = /}/;
    return s;
}
function g() {
  return `}`;
}
