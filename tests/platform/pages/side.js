"use strict";
// A click anywhere on a side panel is noted with the panel's name and a running count.
const side = document.title;
let clicks = 0;
document.getElementById("area").addEventListener("mousedown", () => {
  clicks += 1;
  note(side + " click " + clicks);
});
// Collapsing also puts the shorter text in place of the long one where the page has it, and notes
// once that has been drawn.
window.bgkestrel.onCollapseAll = (s) => {
  const swap = document.getElementById("swap");
  if (swap) swap.textContent = document.getElementById("fresh").textContent;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => note("collapse " + s + " in " + side)),
  );
};
