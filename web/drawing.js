// SPDX-License-Identifier: MIT
// The drawing of the plate the case form describes, redrawn as it is typed:
// its half-section to scale (the thickness magnified, by a factor stated),
// the supports in the usual symbols, the edge actions, loads, foundation,
// temperature and in-plane conditions, the radii and the thickness as
// dimensions, and a view from above where anything acts at points (loads,
// bolts, a hub). Beside it, the same in words for screen readers, naming
// each support and load as the form does.
//
// The labels are the form's texts as typed (nothing computed); the SVG
// carries its styles as attributes, so that it stands alone as a file and
// in the report.
"use strict";

// eslint-disable-next-line no-unused-vars
const PlatebendDrawing = (function () {
  const SVG = "http://www.w3.org/2000/svg";
  const INK = "#1b1b1b", LOAD = "#b3261e", SUPPORT = "#1f3f7f", DIM = "#4a4a4a";
  const PLATE_FILL = "#c9d6e3";

  function element(name, attributes = {}, text = null) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) {
      node.setAttribute(key, typeof value === "number" ? String(Math.round(value * 100) / 100)
                                                       : value);
    }
    if (text !== null) node.textContent = text;
    return node;
  }

  // A label that stays legible over lines: a white halo behind it.
  function label(x, y, text, options = {}) {
    return element("text", { x, y, "font-size": options.size ?? 11,
      "text-anchor": options.anchor ?? "middle", fill: options.colour ?? INK,
      stroke: "#ffffff", "stroke-width": 3, "paint-order": "stroke",
      "font-style": options.italic ? "italic" : "normal",
      "data-label": options.role ?? "" }, text);
  }

  function arrowHead(x, y, angle, colour, size = 6) {
    const a = angle, s = size;
    const p = (da) => `${x - s * Math.cos(a + da)},${y - s * Math.sin(a + da)}`;
    return element("polygon", { points: `${x},${y} ${p(0.4)} ${p(-0.4)}`, fill: colour });
  }

  // An arrow from (x0, y0) to its head at (x1, y1).
  function arrow(group, x0, y0, x1, y1, colour, width = 1.2) {
    group.append(element("line", { x1: x0, y1: y0, x2: x1, y2: y1, stroke: colour,
                                   "stroke-width": width }));
    group.append(arrowHead(x1, y1, Math.atan2(y1 - y0, x1 - x0), colour));
  }

  // A curved arrow about (cx, cy): an edge moment or a rotation.
  function curvedArrow(group, cx, cy, radius, clockwise, colour, dashed) {
    const [a0, a1] = [-Math.PI * 0.6, Math.PI * 0.6];
    const [from, to] = clockwise ? [a0, a1] : [a1, a0];
    const at = (a) => [cx + radius * Math.sin(a), cy - radius * Math.cos(a)];
    const [x0, y0] = at(from), [x1, y1] = at(to);
    group.append(element("path", { d: `M${x0},${y0} A${radius},${radius} 0 1 ${clockwise ? 1 : 0} ${x1},${y1}`,
      fill: "none", stroke: colour, "stroke-width": 1.2, "stroke-dasharray": dashed ? "3 2" : "none" }));
    // The head along the circle's tangent at its end: at angle a (from the
    // top, clockwise on the screen) the motion heads at a, or back at a + pi.
    group.append(arrowHead(x1, y1, clockwise ? to : to + Math.PI, colour));
  }

  // Hatching of a rectangle: the ground a support stands on, a clamp's wall.
  function hatched(group, x, y, width, height, colour) {
    group.append(element("rect", { x, y, width, height, fill: "#ffffff", stroke: colour,
                                   "stroke-width": 1 }));
    let d = "";
    for (let t = -height; t < width; t += 5) {
      const xa = x + Math.max(t, 0), ya = y + height - Math.max(0, -t);
      const xb = x + Math.min(t + height, width), yb = y + height - Math.min(height, width - t);
      d += `M${xa},${ya}L${xb},${yb}`;
    }
    group.append(element("path", { d, stroke: colour, "stroke-width": 0.7, fill: "none" }));
  }

  // A spring between two heights at x: a foundation's or an elastic edge's.
  function spring(group, x, y0, y1, colour) {
    const turns = 4, w = 4, step = (y1 - y0) / (2 * turns + 2);
    let d = `M${x},${y0}L${x},${y0 + step}`;
    for (let k = 0; k < 2 * turns; ++k) d += `L${x + (k % 2 === 0 ? w : -w)},${y0 + step * (k + 1.5)}`;
    d += `L${x},${y1 - step}L${x},${y1}`;
    group.append(element("path", { d, stroke: colour, "stroke-width": 1, fill: "none" }));
  }

  // A coil about (cx, cy): the rotational spring of an elastic edge.
  function coil(group, cx, cy, colour) {
    let d = "";
    for (let k = 0; k <= 40; ++k) {
      const a = k / 40 * 4 * Math.PI, r = 1.5 + 6 * k / 40;
      d += `${k === 0 ? "M" : "L"}${cx + r * Math.cos(a)},${cy + r * Math.sin(a)}`;
    }
    group.append(element("path", { d, stroke: colour, "stroke-width": 1, fill: "none" }));
  }

  // The magnification of a thickness drawn `pixels` thick to scale: the
  // first of 1, 2, 5, 10, 20, ... that draws it at least `least` pixels
  // thick, or the one before where that one would pass `most`.
  function magnification(pixels, least, most) {
    if (!(pixels > 0) || pixels >= least) return 1;
    const factors = [1];
    for (let k = 1; k < 60; ++k) factors.push([1, 2, 5][k % 3] * 10 ** Math.floor(k / 3));
    const first = factors.findIndex((f) => f * pixels >= least);
    if (first < 0) return factors[factors.length - 1];
    return factors[first] * pixels > most ? factors[first - 1] : factors[first];
  }

  const SUPPORT_WORDS = {
    free: "free", "simply-supported": "simply supported", clamped: "clamped",
    guided: "guided (slope held, free to move)", elastic: "elastic (w held, rotation against a spring)",
  };

  // The plate as the form holds it: `c` has the form's texts and numbers
  // ({ text, value }: value NaN where the text is not a number), see
  // app.js's drawingCase. Returns { svg, items (the words), caption }, or
  // { svg: null, items, caption } while the radii are not numbers.
  function draw(c) {
    const items = [];
    const given = (v) => v && v.text !== "";
    const num = (v) => (v && Number.isFinite(v.value) ? v.value : NaN);
    const a = num(c.inner_radius), b = num(c.outer_radius);
    const solid = a === 0;
    if (!(a >= 0) || !(b > a)) {
      return { svg: null, items, caption: "The drawing waits for an inner radius and a larger " +
               "outer radius." };
    }
    const at = (v, fallback) => (given(v) ? v.text : fallback);
    const aText = at(c.inner_radius, "0"), bText = at(c.outer_radius, "");
    items.push(solid ? `solid plate of radius ${bText}`
                     : `annular plate from r = ${aText} to ${bText}`);

    // The thickness: one value or a profile of points.
    const profile = c.profile.filter((p) => Number.isFinite(p.radius.value) &&
                                            Number.isFinite(p.value.value) && p.value.value > 0);
    const h = num(c.thickness);
    const hMax = profile.length >= 2 ? Math.max(...profile.map((p) => p.value.value)) : h;

    const W = 640, X0 = 56, X1 = W - 86, Ym = 112;
    const scale = (X1 - X0) / b;
    const factor = Number.isFinite(hMax) && hMax > 0 ? magnification(hMax * scale, 8, 30) : 1;
    const drawnH = (t) => (Number.isFinite(t) && t > 0 ? t * scale * factor : 12);
    const x = (r) => X0 + r * scale;
    const xa = x(a), xb = x(b);

    const linearPressures = c.linearPressures ?? [];
    const pictureTop = c.pointLoads.length + c.pointSupports.length + linearPressures.length > 0 ||
                       c.hub;
    const H = 236 + (pictureTop ? 250 + 14 * linearPressures.length : 0);
    const svg = element("svg", { xmlns: SVG, viewBox: `0 0 ${W} ${H}`, width: W, height: H,
      role: "img", "font-family": "system-ui, sans-serif", class: "plate-drawing-svg" });
    svg.append(element("rect", { x: 0, y: 0, width: W, height: H, fill: "#ffffff" }));
    const title = element("title", {}, "The plate: its half-section, supports and loads");
    svg.append(title);

    // The axis of symmetry.
    const section = element("g", { "data-part": "section" });
    svg.append(section);
    section.append(element("line", { x1: X0, y1: 20, x2: X0, y2: 200, stroke: DIM,
      "stroke-width": 0.8, "stroke-dasharray": "10 3 2 3" }));
    section.append(label(X0, 14, "axis", { size: 10, colour: DIM }));

    // The section: a polygon from the inner radius out along the top face
    // and back along the bottom face.
    let top, bottom, thicknessAt;
    if (profile.length >= 2) {
      top = profile.map((p) => [x(p.radius.value), Ym - drawnH(p.value.value) / 2]);
      bottom = profile.slice().reverse().map((p) => [x(p.radius.value), Ym + drawnH(p.value.value) / 2]);
      thicknessAt = (r) => {
        let best = profile[0].value.value;
        for (const p of profile) if (p.radius.value <= r + 1e-12 * b) best = p.value.value;
        return best;
      };
      items.push(`thickness profile: ${c.profile.map((p) => `${p.value.text} at r = ${p.radius.text}`).join(", ")}`);
    } else {
      top = [[xa, Ym - drawnH(h) / 2], [xb, Ym - drawnH(h) / 2]];
      bottom = [[xb, Ym + drawnH(h) / 2], [xa, Ym + drawnH(h) / 2]];
      thicknessAt = () => h;
      items.push(given(c.thickness) ? `thickness ${c.thickness.text}` : "thickness not given");
    }
    const dT = num(c.temperature_difference);
    section.append(element("polygon", { points: [...top, ...bottom].map(([px, py]) => `${px},${py}`).join(" "),
      fill: PLATE_FILL, stroke: INK, "stroke-width": 1.2, "data-part": "plate" }));
    const faceTop = (r) => Ym - drawnH(thicknessAt(r)) / 2;
    const faceBottom = (r) => Ym + drawnH(thicknessAt(r)) / 2;

    // The temperature difference: the faces coloured, bottom minus top.
    if (given(c.temperature_difference)) {
      const [hot, cold] = dT >= 0 ? ["#d73027", "#4575b4"] : ["#4575b4", "#d73027"];
      section.append(element("polyline", { points: bottom.map(([px, py]) => `${px},${py}`).join(" "),
        fill: "none", stroke: hot, "stroke-width": 2.5 }));
      section.append(element("polyline", { points: top.map(([px, py]) => `${px},${py}`).join(" "),
        fill: "none", stroke: cold, "stroke-width": 2.5 }));
      // Its label above the loads, clear of the foundation's springs.
      section.append(label(xa + 2, 26, `ΔT = ${c.temperature_difference.text} (bottom − top face)`,
                           { anchor: "start", colour: hot, role: "temperature" }));
      items.push(`temperature difference ${c.temperature_difference.text} through the thickness ` +
                 "(bottom face minus top face)");
    }

    // The loads on the top face: the bands as distributed arrows, the rings
    // as point arrows.
    const loads = element("g", { "data-part": "loads" });
    svg.append(loads);
    const bands = c.bands.map((band) => {
      const from = given(band.from) ? num(band.from) : a;
      const to = given(band.to) ? num(band.to) : b;
      const p0 = num(band.value);
      const p1 = given(band.value_to) ? num(band.value_to) : p0;
      return { band, from, to, p0, p1 };
    });
    const largest = Math.max(1e-300, ...bands.flatMap((d) => [Math.abs(d.p0), Math.abs(d.p1)])
      .filter(Number.isFinite));
    bands.forEach((d, i) => {
      const { band, from, to, p0, p1 } = d;
      const fromText = at(band.from, aText), toText = at(band.to, bText);
      const words = given(band.value_to)
        ? `pressure ${band.value.text} at r = ${fromText} to ${band.value_to.text} at r = ${toText}`
        : `pressure ${at(band.value, "not given")} from r = ${fromText} to ${toText}`;
      items.push(words);
      if (![from, to, p0, p1].every(Number.isFinite) || !(to > from)) return;
      const group = element("g", { "data-part": "pressure", "data-index": String(i) });
      loads.append(group);
      const length = (p) => 8 + 32 * Math.abs(p) / largest;
      const n = Math.max(2, Math.round((x(to) - x(from)) / 14));
      const tails = [];
      for (let k = 0; k <= n; ++k) {
        const r = from + (to - from) * k / n;
        const p = p0 + (p1 - p0) * k / n;
        const face = faceTop(r) - 1;
        const tail = face - length(p) - 6 * i;
        tails.push(`${x(r)},${tail}`);
        if (p === 0) continue;
        if (p > 0) arrow(group, x(r), tail, x(r), face, LOAD, 1);
        else arrow(group, x(r), face, x(r), tail, LOAD, 1);
      }
      group.append(element("polyline", { points: tails.join(" "), fill: "none", stroke: LOAD,
                                         "stroke-width": 1 }));
      const text = given(band.value_to) ? `q = ${band.value.text} → ${band.value_to.text}`
                                        : `q = ${band.value.text}`;
      // At the band's start, clear of a ring's arrow in its middle.
      group.append(label(x(from) + 2, Math.min(...tails.map((t) => Number(t.split(",")[1]))) - 5,
                         text, { anchor: "start", colour: LOAD, role: "pressure" }));
    });
    c.rings.forEach((ring, i) => {
      items.push(`ring load ${at(ring.load, "not given")} at r = ${at(ring.radius, "not given")}`);
      const r = num(ring.radius), P = num(ring.load);
      if (!Number.isFinite(r) || !Number.isFinite(P) || r < a || r > b) return;
      const group = element("g", { "data-part": "ring", "data-index": String(i) });
      loads.append(group);
      const face = faceTop(r) - 1;
      if (P >= 0) arrow(group, x(r), face - 58, x(r), face, LOAD, 2.2);
      else arrow(group, x(r), face, x(r), face - 58, LOAD, 2.2);
      group.append(label(x(r) + 4, face - 62, `P = ${ring.load.text}`, { anchor: "start",
        colour: LOAD, role: "ring" }));
    });

    // The foundation: springs under the plate onto hatched ground.
    if (given(c.foundation_modulus)) {
      items.push(`Winkler foundation, modulus ${c.foundation_modulus.text}`);
      const group = element("g", { "data-part": "foundation" });
      svg.append(group);
      // The ground below the thickest part, the springs down to it.
      const ground = Math.max(Ym + 44, ...bottom.map(([, py]) => py + 22));
      const n = Math.max(2, Math.round((xb - xa) / 28));
      for (let k = 0; k <= n; ++k) {
        const r = a + (b - a) * (k + 0.5) / (n + 1);
        spring(group, x(r), faceBottom(r), ground, SUPPORT);
      }
      hatched(group, xa, ground, xb - xa, 6, SUPPORT);
      group.append(label((xa + xb) / 2, ground + 18, `foundation k = ${c.foundation_modulus.text}`,
                         { colour: SUPPORT, role: "foundation" }));
    }

    // Each edge: its support, its actions, its condition in the plane.
    const edges = element("g", { "data-part": "supports" });
    svg.append(edges);
    const largeDeflection = c.deflection === "large";
    for (const edge of solid ? ["outer"] : ["inner", "outer"]) {
      const e = c[edge];
      const r = edge === "inner" ? a : b;
      const xe = x(r), out = edge === "inner" ? -1 : 1;
      const yt = faceTop(r), yb = faceBottom(r);
      const group = element("g", { "data-part": `${edge}-edge`, "data-support": e.support });
      edges.append(group);
      const name = `${edge} edge`;
      items.push(`${name} ${SUPPORT_WORDS[e.support] ?? e.support}` +
                 (e.support === "elastic" && given(e.stiffness) ? `, spring stiffness ${e.stiffness.text}` : ""));
      if (e.support === "simply-supported" || e.support === "elastic") {
        group.append(element("polygon", { points: `${xe},${yb} ${xe - 8},${yb + 14} ${xe + 8},${yb + 14}`,
          fill: "#ffffff", stroke: SUPPORT, "stroke-width": 1.4, "data-symbol": "pin" }));
        hatched(group, xe - 12, yb + 14, 24, 5, SUPPORT);
      }
      if (e.support === "elastic") {
        const sub = element("g", { "data-symbol": "spring" });
        group.append(sub);
        coil(sub, xe + out * 14, Ym, SUPPORT);
        sub.append(element("line", { x1: xe, y1: Ym, x2: xe + out * 8, y2: Ym, stroke: SUPPORT }));
        if (given(e.stiffness)) {
          sub.append(label(xe + out * 24, Ym - 12, `k = ${e.stiffness.text}`,
                           { anchor: out > 0 ? "start" : "end", colour: SUPPORT, role: "stiffness" }));
        }
      }
      if (e.support === "clamped") {
        const wall = element("g", { "data-symbol": "clamp" });
        group.append(wall);
        hatched(wall, out > 0 ? xe : xe - 12, Ym - 28, 12, 56, SUPPORT);
        wall.append(element("line", { x1: xe, y1: Ym - 28, x2: xe, y2: Ym + 28, stroke: SUPPORT,
                                      "stroke-width": 2 }));
      }
      if (e.support === "guided") {
        const guide = element("g", { "data-symbol": "guide" });
        group.append(guide);
        hatched(guide, out > 0 ? xe + 9 : xe - 21, Ym - 28, 12, 56, SUPPORT);
        for (const dy of [-7, 7]) {
          guide.append(element("circle", { cx: xe + out * 4.5, cy: Ym + dy, r: 4, fill: "#ffffff",
                                           stroke: SUPPORT, "stroke-width": 1.2 }));
        }
      }
      if (e.support === "free") {
        const free = label(xe + out * 6, yb + 14, "free", { anchor: out > 0 ? "start" : "end",
                                                            colour: SUPPORT, italic: true, size: 10 });
        free.setAttribute("data-symbol", "free");
        group.append(free);
      }
      // The edge's actions: the moment and rotation as curved arrows, the
      // settlement as an arrow below.
      const actions = [["moment", "applied moment", "M"], ["rotation", "imposed rotation", "θ"],
                       ["displacement", "imposed displacement", "w"]];
      let labelY = yt - 30;
      for (const [key, words, symbol] of actions) {
        if (!given(e[key])) continue;
        items.push(`${name}: ${words} ${e[key].text}`);
        const value = num(e[key]);
        const colour = LOAD;
        const sub = element("g", { "data-part": `${edge}-${key}` });
        group.append(sub);
        if (key === "displacement") {
          const down = !(value < 0);
          const y0 = yb + 24, y1 = yb + 48;
          if (down) arrow(sub, xe - out * 18, y0, xe - out * 18, y1, colour);
          else arrow(sub, xe - out * 18, y1, xe - out * 18, y0, colour);
          sub.append(label(xe - out * 22, y1, `w = ${e[key].text}`, { anchor: out > 0 ? "end" : "start",
                                                                     colour, role: key }));
        } else {
          // A positive moment stretches the bottom face (w, the load, points
          // down the drawing): at the outer edge it turns counter-clockwise,
          // at the inner one clockwise. A positive rotation (slope dw/dr)
          // tilts the edge's tangent down outwards: clockwise.
          const clockwise = key === "rotation" ? value >= 0 : (value >= 0) === (out < 0);
          curvedArrow(sub, xe, Ym, 16, clockwise, colour, key === "rotation");
          sub.append(label(xe + out * 22, labelY, `${symbol} = ${e[key].text}`,
                           { anchor: out > 0 ? "start" : "end", colour, role: key }));
          labelY -= 14;
        }
      }
      // In the plane: held (u = 0) or free (Nr = 0), where given.
      if (e.inPlane) {
        items.push(`${name} ${e.inPlane === "held" ? "held in the plane (u = 0)" : "free in the plane (Nr = 0)"}`);
        const text = e.inPlane === "held" ? "u = 0" : "Nr = 0";
        const sub = element("g", { "data-part": `${edge}-in-plane`, "data-in-plane": e.inPlane });
        group.append(sub);
        if (e.inPlane === "held") {
          sub.append(element("line", { x1: xe + out * 3, y1: Ym - 6, x2: xe + out * 3, y2: Ym + 6,
                                       stroke: SUPPORT, "stroke-width": 3 }));
        } else {
          arrow(sub, xe + out * 2, Ym, xe + out * 14, Ym, SUPPORT, 1);
        }
        sub.append(label(xe + out * 6, Ym + 40, text, { anchor: out > 0 ? "start" : "end",
                                                       colour: SUPPORT, italic: true, role: "in-plane" }));
      }
    }
    if (largeDeflection) {
      items.push(`large deflection (membrane forces)${given(c.steps) ? `, ${c.steps.text} load steps` : ""}`);
    }
    // In-plane forces of a buckling or a prestressed vibration: arrows in
    // the midplane at the edges, outward for tension.
    for (const [key, edge, words] of [["in_plane_force", "outer", "in-plane prestress"],
                                      ["in_plane_outer_force", "outer", "outer edge's radial force"],
                                      ["in_plane_inner_force", "inner", "inner edge's radial force"]]) {
      if (!given(c[key]) || (edge === "inner" && solid)) continue;
      items.push(`${words} ${c[key].text}`);
      const value = num(c[key]);
      const xe = edge === "inner" ? xa : xb, out = edge === "inner" ? -1 : 1;
      const sub = element("g", { "data-part": key });
      edges.append(sub);
      const [x0, x1] = value >= 0 ? [xe + out * 30, xe + out * 54] : [xe + out * 54, xe + out * 30];
      arrow(sub, x0, Ym + 1, x1, Ym + 1, LOAD, 1.6);
      sub.append(label(xe + out * 40, Ym - 8, `N = ${c[key].text}`, { colour: LOAD, role: key }));
    }
    if (given(c.temperature_rise)) items.push(`uniform temperature rise ${c.temperature_rise.text}`);
    if (c.kind === "modes") items.push("free vibration: the lowest natural frequencies");
    if (c.kind === "buckling") items.push("buckling: the critical in-plane load");

    // Dimensions: the radii from the axis, the thickness at the plate's end.
    const dims = element("g", { "data-part": "dimensions" });
    svg.append(dims);
    const dimension = (x0, x1, y, text, role) => {
      dims.append(element("line", { x1: x0, y1: y - 5, x2: x0, y2: y + 5, stroke: DIM }));
      dims.append(element("line", { x1: x1, y1: y - 5, x2: x1, y2: y + 5, stroke: DIM }));
      arrow(dims, (x0 + x1) / 2, y, x1, y, DIM, 0.8);
      arrow(dims, (x0 + x1) / 2, y, x0, y, DIM, 0.8);
      dims.append(label((x0 + x1) / 2, y - 3, text, { colour: DIM, role }));
    };
    if (!solid) dimension(X0, xa, 186, `a = ${aText}`, "inner-radius");
    dimension(X0, xb, 210, `b = ${bText}`, "outer-radius");
    // A profile's thickness at the outer edge: its last point's.
    const hText = profile.length >= 2 ? `h = ${profile[profile.length - 1].value.text}`
                                      : `h = ${at(c.thickness, "?")}`;
    {
      const xt = xb + 34, r = b;
      const [y0, y1] = [faceTop(r), faceBottom(r)];
      dims.append(element("line", { x1: xt - 4, y1: y0, x2: xt + 4, y2: y0, stroke: DIM }));
      dims.append(element("line", { x1: xt - 4, y1: y1, x2: xt + 4, y2: y1, stroke: DIM }));
      dims.append(element("line", { x1: xt, y1: y0 - 10, x2: xt, y2: y1 + 10, stroke: DIM, "stroke-width": 0.8 }));
      dims.append(arrowHead(xt, y0, Math.PI / 2, DIM, 5));
      dims.append(arrowHead(xt, y1, -Math.PI / 2, DIM, 5));
      dims.append(label(xt + 6, y1 + 22, hText, { anchor: "start", colour: DIM, role: "thickness" }));
    }

    // From above: the plate's outline, the hub, point loads and bolts.
    if (pictureTop) {
      const group = element("g", { "data-part": "top-view" });
      svg.append(group);
      const cx = W / 2, cy = 236 + 120, R = 100, k = R / b;
      const pos = (r, deg) => [cx + r * k * Math.cos(deg * Math.PI / 180),
                               cy - r * k * Math.sin(deg * Math.PI / 180)];
      group.append(label(cx, 236 + 12, "seen from above (θ counter-clockwise from the right)",
                         { colour: DIM, size: 10 }));
      group.append(element("circle", { cx, cy, r: R, fill: PLATE_FILL, stroke: INK, "stroke-width": 1.2 }));
      if (!solid) {
        group.append(element("circle", { cx, cy, r: a * k, fill: c.hub ? SUPPORT : "#ffffff",
          "fill-opacity": c.hub ? 0.35 : 1, stroke: INK, "stroke-width": 1, "data-symbol": c.hub ? "hub" : "hole" }));
      }
      if (c.hub) {
        items.push(`rigid hub at the inner edge${given(c.hub.moment) ? `, tilting moment ${c.hub.moment.text}` : ""}`);
        const sub = element("g", { "data-part": "hub" });
        group.append(sub);
        curvedArrow(sub, cx, cy, Math.max(10, a * k * 0.6), true, LOAD, false);
        if (given(c.hub.moment)) sub.append(label(cx, cy + 4, `M = ${c.hub.moment.text}`, { colour: LOAD, role: "hub" }));
      }
      c.pointSupports.forEach((s, i) => {
        const count = Math.round(num(s.count)), r = num(s.radius);
        const angle = Number.isFinite(num(s.angle)) ? num(s.angle) : 0;
        items.push(`${at(s.count, "?")} point supports (bolts) on r = ${at(s.radius, "?")}` +
                   ` from θ = ${at(s.angle, "0")}°`);
        if (!(count > 0 && count <= 360) || !Number.isFinite(r)) return;
        const sub = element("g", { "data-part": "point-support", "data-index": String(i) });
        group.append(sub);
        for (let j = 0; j < count; ++j) {
          const [px, py] = pos(r, angle + 360 * j / count);
          sub.append(element("circle", { cx: px, cy: py, r: 4.5, fill: "#ffffff", stroke: SUPPORT,
                                         "stroke-width": 1.4 }));
          sub.append(element("path", { d: `M${px - 3},${py - 3}L${px + 3},${py + 3}M${px - 3},${py + 3}L${px + 3},${py - 3}`,
                                       stroke: SUPPORT, "stroke-width": 1 }));
        }
      });
      // A pressure linear across the plate: an arrow towards where it
      // rises, from the centre.
      linearPressures.forEach((p, i) => {
        const angle = Number.isFinite(num(p.angle)) ? num(p.angle) : 0;
        items.push(`linear pressure ${at(p.value_at_centre, "0")} at the centre, rising ` +
                   `${at(p.gradient, "?")} per unit length towards θ = ${at(p.angle, "0")}°`);
        const sub = element("g", { "data-part": "linear-pressure", "data-index": String(i) });
        group.append(sub);
        const [x1, y1] = pos(b * 0.95, angle);
        arrow(sub, cx, cy, x1, y1, LOAD, 1.4);
        sub.append(label(cx, cy + R + 16 + 14 * i,
          `p = ${at(p.value_at_centre, "0")} + ${at(p.gradient, "?")}·r·cos(θ − ${at(p.angle, "0")}°)`,
          { colour: LOAD, role: "linear-pressure" }));
      });
      c.pointLoads.forEach((p, i) => {
        items.push(`point load ${at(p.load, "?")} at r = ${at(p.radius, "?")}, θ = ${at(p.angle, "0")}°`);
        const r = num(p.radius), angle = Number.isFinite(num(p.angle)) ? num(p.angle) : 0;
        if (!Number.isFinite(r)) return;
        const [px, py] = pos(r, angle);
        const sub = element("g", { "data-part": "point-load", "data-index": String(i) });
        group.append(sub);
        // The disc it acts on, at least a dot.
        const contact = num(p.contact_radius);
        sub.append(element("circle", { cx: px, cy: py, fill: LOAD,
                                       r: Math.max(4, Number.isFinite(contact) ? contact * k : 0) }));
        sub.append(label(px + 7, py - 6, `P = ${at(p.load, "?")}`, { anchor: "start", colour: LOAD, role: "point-load" }));
      });
    }

    const scaleWords = factor === 1 ? "to scale" : `the thickness drawn ${factor} times magnified`;
    const units = c.units ? `; lengths in ${c.units}` : "";
    const caption = `Half-section from the axis, ${scaleWords}${units}.`;
    svg.setAttribute("aria-label", `The plate: ${items.join("; ")}. ${caption}`);
    svg.insertBefore(element("desc", {}, items.join("; ") + ". " + caption), title.nextSibling);
    svg.dataset.magnification = String(factor);
    return { svg, items, caption, magnification: factor };
  }

  return { draw, magnification };
})();
