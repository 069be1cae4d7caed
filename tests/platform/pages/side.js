"use strict";
// A click anywhere on a side panel is noted with the panel's name and a running count.
const side = document.title;
let clicks = 0;
document.getElementById("area").addEventListener("mousedown", () => {
  clicks += 1;
  note(side + " click " + clicks);
});
window.bgkestrel.onCollapseAll = (s) => note("collapse " + s + " in " + side);
