#!/usr/bin/python3
"""Writes small networks in the ncnn model format (.param text, .bin weights) with the outputs
they must give, computed here with numpy from the format's documented layer semantics.

The tests and the liveness benchmark read the files this writes into tests/fixtures/nn/; they
are committed, so running the tests needs no numpy. Run again after changing a model (needs
Debian's python3-numpy):
    scripts/make-tiny-models.py
"""

import json
import math
import os
import struct

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "nn")
ARRAY_KEY = -23300
FP16_TAG = 0x01306B47


def fmt(v):
    if isinstance(v, float):
        return "%e" % v
    return str(v)


class Model:
    """Collects layer lines and weight bytes, and runs the same layers in numpy."""

    def __init__(self, name, w, h):
        self.name, self.w, self.h = name, w, h
        self.lines, self.blobs, self.bin = [], [], bytearray()
        self.ops = []
        self.layer("Input", "data", [], ["data"], {0: w, 1: h, 2: 3})

    def layer(self, kind, name, bottoms, tops, params, op=None):
        parts = [kind.ljust(20), name.ljust(16), str(len(bottoms)), str(len(tops))] + bottoms + tops
        for k, v in params.items():
            if isinstance(v, list):
                parts.append("%d=%d,%s" % (ARRAY_KEY - k, len(v), ",".join(fmt(x) for x in v)))
            else:
                parts.append("%d=%s" % (k, fmt(v)))
        self.lines.append(" ".join(parts))
        for b in tops:
            if b not in self.blobs:
                self.blobs.append(b)
        if op:
            self.ops.append((bottoms, tops, op))

    def raw(self, a):
        a = np.asarray(a, dtype=np.float32).ravel()
        self.bin += a.tobytes()
        return a.astype(np.float64)

    def tagged(self, a, half=False):
        """Weight blob with its four-byte tag; returns the values as the reader must see them."""
        a = np.asarray(a, dtype=np.float32).ravel()
        if half:
            h = a.astype(np.float16)
            self.bin += struct.pack("<I", FP16_TAG) + h.tobytes()
            if len(self.bin) % 4:
                self.bin += b"\0" * (4 - len(self.bin) % 4)
            return h.astype(np.float64)
        self.bin += struct.pack("<I", 0) + a.tobytes()
        return a.astype(np.float64)

    def write(self):
        with open(os.path.join(OUT, self.name + ".param"), "w") as f:
            f.write("7767517\n%d %d\n" % (len(self.lines), len(self.blobs)))
            f.write("\n".join(self.lines) + "\n")
        with open(os.path.join(OUT, self.name + ".bin"), "wb") as f:
            f.write(self.bin)

    def run(self, pixels):
        """pixels: h x w x 3 uint8 in B, G, R order, as the camera hands them over."""
        values = {"data": pixels.astype(np.float64).transpose(2, 0, 1)}
        for bottoms, tops, op in self.ops:
            out = op(*[values[b] for b in bottoms])
            for t in tops:
                values[t] = out
        return values

    # ---- layers

    def conv(self, name, bottom, top, cin, cout, k, stride=1, pad=(0, 0, 0, 0), group=1, bias=True,
             act=0, act_params=None, half=False, rng=None, dilation=1, gain=1.0):
        pl, pr, pt, pb = pad
        wt = rng.normal(0, gain / math.sqrt(cin / group * k * k), (cout, cin // group, k, k))
        params = {0: cout, 1: k, 2: dilation, 3: stride, 4: pl, 15: pr, 14: pt, 16: pb, 5: int(bias),
                  6: wt.size}
        if group != 1:
            params[7] = group
        if act:
            params[9] = act
            if act_params:
                params[10] = act_params
        w = self.tagged(wt, half).reshape(wt.shape)
        b = self.raw(rng.normal(0, 0.1, cout)) if bias else np.zeros(cout)

        def op(x):
            y = conv2d(x, w, b, stride, (pl, pr, pt, pb), group, dilation)
            return activation(y, act, act_params)

        self.layer("ConvolutionDepthWise" if group != 1 else "Convolution", name, [bottom], [top], params, op)

    def batchnorm(self, name, bottom, top, c, rng, eps=1e-5):
        slope = self.raw(rng.uniform(0.5, 1.5, c))
        mean = self.raw(rng.normal(0, 0.5, c))
        var = self.raw(rng.uniform(0.5, 2.0, c))
        bias = self.raw(rng.normal(0, 0.2, c))

        def op(x):
            s = (slope / np.sqrt(var + np.float64(np.float32(eps))))[:, None, None]
            return (x - mean[:, None, None]) * s + bias[:, None, None]

        self.layer("BatchNorm", name, [bottom], [top], {0: c, 1: float(eps)}, op)

    def prelu(self, name, bottom, top, c, rng):
        slope = self.raw(rng.uniform(0.05, 0.3, c))
        self.layer("PReLU", name, [bottom], [top], {0: c},
                   lambda x: np.where(x > 0, x, x * slope[:, None, None]))

    def scale(self, name, bottom, top, c, rng):
        s = self.raw(rng.uniform(0.5, 1.5, c))
        b = self.raw(rng.normal(0, 0.2, c))
        self.layer("Scale", name, [bottom], [top], {0: c, 1: 1},
                   lambda x: x * s[:, None, None] + b[:, None, None])

    def pool(self, name, bottom, top, kind, k=0, stride=1, pad=0, mode=0, include_pad=0, glob=False):
        params = {0: kind}
        if glob:
            params[4] = 1
        else:
            params.update({1: k, 2: stride, 3: pad, 5: mode, 6: include_pad})
        self.layer("Pooling", name, [bottom], [top], params,
                   lambda x: pool2d(x, kind, k, stride, pad, mode, include_pad, glob))

    def fc(self, name, bottom, top, cin, cout, rng, half=False, weights=None, bias=None, gain=1.0):
        wt = rng.normal(0, gain / math.sqrt(cin), (cout, cin)) if weights is None else np.asarray(weights)
        bt = rng.normal(0, 0.1, cout) if bias is None else np.asarray(bias)
        w = self.tagged(wt, half).reshape(cout, cin)
        b = self.raw(bt)
        self.layer("InnerProduct", name, [bottom], [top], {0: cout, 1: 1, 2: wt.size},
                   lambda x: w @ x.ravel() + b)


def activation(y, act, params):
    if act == 1:
        return np.maximum(y, 0)
    if act == 2:
        return np.where(y > 0, y, y * params[0])
    if act == 3:
        return np.clip(y, params[0], params[1])
    if act == 4:
        return 1 / (1 + np.exp(-y))
    return y


def conv2d(x, w, b, stride, pad, group, dilation):
    pl, pr, pt, pb = pad
    x = np.pad(x, ((0, 0), (pt, pb), (pl, pr)))
    c, hh, ww = x.shape
    cout, cin_g, k, _ = w.shape
    ke = dilation * (k - 1) + 1
    oh, ow = (hh - ke) // stride + 1, (ww - ke) // stride + 1
    out = np.zeros((cout, oh, ow))
    per_group = cout // group
    for o in range(cout):
        g = o // per_group
        xs = x[g * cin_g:(g + 1) * cin_g]
        for i in range(k):
            for j in range(k):
                patch = xs[:, i * dilation:i * dilation + stride * oh:stride,
                           j * dilation:j * dilation + stride * ow:stride]
                out[o] += np.tensordot(w[o, :, i, j], patch, axes=1)
        out[o] += b[o]
    return out


def pool2d(x, kind, k, stride, pad, mode, include_pad, glob):
    if glob:
        return (x.max(axis=(1, 2)) if kind == 0 else x.mean(axis=(1, 2)))[:, None, None]
    c, h, w = x.shape
    tail_h = tail_w = 0
    if mode == 0:  # full padding: extra rows and columns at the end so the last window fits
        rh, rw = (h + 2 * pad - k) % stride, (w + 2 * pad - k) % stride
        tail_h, tail_w = (stride - rh if rh else 0), (stride - rw if rw else 0)
    oh = (h + 2 * pad + tail_h - k) // stride + 1
    ow = (w + 2 * pad + tail_w - k) // stride + 1
    out = np.zeros((c, oh, ow))
    for i in range(oh):
        for j in range(ow):
            y0, x0 = i * stride - pad, j * stride - pad
            ys, xs = max(y0, 0), max(x0, 0)
            ye, xe = min(y0 + k, h), min(x0 + k, w)
            win = x[:, ys:ye, xs:xe]
            if kind == 0:
                out[:, i, j] = win.max(axis=(1, 2))
            else:
                area = k * k if include_pad else (ye - ys) * (xe - xs)
                out[:, i, j] = win.sum(axis=(1, 2)) / area
    return out


def softmax(x):
    e = np.exp(x - x.max())
    return e / e.sum()


def tiny_a(rng):
    m = Model("tiny_a", 24, 20)
    m.conv("conv1", "data", "c1", 3, 8, 3, pad=(1, 1, 1, 1), rng=rng, gain=1 / 255)
    m.batchnorm("bn1", "c1", "b1", 8, rng)
    m.prelu("prelu1", "b1", "p1", 8, rng)
    m.conv("dw1", "p1", "d1", 8, 8, 3, stride=2, pad=(1, 1, 1, 1), group=8, act=1, half=True, rng=rng)
    m.layer("Split", "split1", ["d1"], ["s1", "s2", "s3"], {}, lambda x: x)
    m.conv("pw1", "s1", "w1", 8, 8, 1, bias=False, rng=rng)
    m.scale("scale1", "s2", "k1", 8, rng)
    m.layer("BinaryOp", "add1", ["w1", "k1"], ["a1"], {0: 0}, lambda a, b: a + b)
    m.layer("Eltwise", "sum1", ["a1", "s3"], ["e1"], {0: 1, 1: [0.5, 2.0]}, lambda a, b: 0.5 * a + 2.0 * b)
    m.pool("pool1", "e1", "q1", 0, k=3, stride=2, mode=0)
    m.layer("ReLU", "relu1", ["q1"], ["r1"], {0: 0.1}, lambda x: np.where(x > 0, x, 0.1 * x))
    m.layer("Flatten", "flat1", ["r1"], ["f1"], {}, lambda x: x.ravel())
    m.fc("fc1", "f1", "fc", 8 * 5 * 6, 2, rng, half=True, gain=0.5)
    m.layer("Dropout", "drop1", ["fc"], ["dr"], {}, lambda x: x)
    m.layer("Softmax", "softmax", ["dr"], ["softmax"], {0: 0}, softmax)
    return m


def tiny_b(rng):
    m = Model("tiny_b", 16, 16)
    m.conv("conv1", "data", "c1", 3, 6, 5, stride=2, pad=(2, 1, 2, 1), act=2, act_params=[0.2], half=True,
           rng=rng)
    m.pool("pool1", "c1", "q1", 1, k=3, stride=2, pad=1, mode=1, include_pad=0)
    m.layer("Reshape", "flat1", ["q1"], ["f1"], {0: -1}, lambda x: x.ravel())
    m.fc("fc1", "f1", "fc", 6 * 4 * 4, 3, rng)
    m.layer("BinaryOp", "half1", ["fc"], ["h1"], {0: 2, 1: 1, 2: 0.5}, lambda x: x * 0.5)
    m.layer("Softmax", "softmax", ["h1"], ["softmax"], {0: 0}, softmax)
    return m


def same_pads(size, k, stride):
    """Zero or -inf borders of "same" padding: the odd one goes after, at the end."""
    out = -(-size // stride)
    total = max((out - 1) * stride + k - size, 0)
    return total // 2, total - total // 2


def max_pool_same(x, k, stride):
    c, h, w = x.shape
    pt, pb = same_pads(h, k, stride)
    pl, pr = same_pads(w, k, stride)
    x = np.pad(x, ((0, 0), (pt, pb), (pl, pr)), constant_values=-np.inf)
    oh, ow = (h + pt + pb - k) // stride + 1, (w + pl + pr - k) // stride + 1
    return np.array([[[x[ch, i * stride:i * stride + k, j * stride:j * stride + k].max() for j in range(ow)]
                      for i in range(oh)] for ch in range(c)])


def tiny_c(rng):
    """The remaining layer forms: same padding, clip and sigmoid activations, a scale by a second
    input, two-input subtraction, maximum and product, scalar reverse subtraction, division and
    addition, one shared PReLU slope and a three-axis reshape."""
    m = Model("tiny_c", 12, 12)
    pl, pr = same_pads(12, 3, 2)
    wt = rng.normal(0, 2 / 255 / math.sqrt(27), (4, 3, 3, 3))
    w = m.tagged(wt).reshape(wt.shape)
    b = m.raw(rng.normal(1.5, 0.5, 4))
    m.layer("Convolution", "conv1", ["data"], ["c1"], {0: 4, 1: 3, 3: 2, 4: -233, 5: 1, 6: wt.size, 9: 3,
                                                        10: [0.0, 6.0]},
            lambda x: np.clip(conv2d(x, w, b, 2, (pl, pr, pl, pr), 1, 1), 0, 6))
    m.layer("Split", "split1", ["c1"], ["a", "b", "e"], {}, lambda x: x)
    m.pool("gap", "a", "g", 1, glob=True)
    m.conv("se", "g", "s", 4, 4, 1, act=4, rng=rng)
    m.layer("Scale", "scale1", ["b", "s"], ["sc"], {0: -233}, lambda x, s: x * s)
    m.layer("BinaryOp", "sub1", ["e", "sc"], ["d"], {0: 1}, lambda x, y: x - y)
    m.layer("BinaryOp", "rsub1", ["d"], ["r"], {0: 7, 1: 1, 2: 0.25}, lambda x: 0.25 - x)
    slope = m.raw([0.25])
    m.layer("PReLU", "prelu1", ["r"], ["p"], {0: 1}, lambda x: np.where(x > 0, x, x * slope[0]))
    m.layer("Pooling", "pool1", ["p"], ["q"], {0: 0, 1: 3, 2: 2, 5: 2}, lambda x: max_pool_same(x, 3, 2))
    m.layer("Split", "split2", ["q"], ["x1", "x2", "x3"], {}, lambda x: x)
    m.layer("BinaryOp", "div1", ["x1"], ["h"], {0: 3, 1: 1, 2: 2.0}, lambda x: x / 2.0)
    m.layer("BinaryOp", "max1", ["h", "x2"], ["mx"], {0: 4}, np.maximum)
    m.layer("BinaryOp", "mul1", ["mx", "x3"], ["pr"], {0: 2}, lambda x, y: x * y)
    m.layer("BinaryOp", "add1", ["pr"], ["ad"], {0: 0, 1: 1, 2: 0.5}, lambda x: x + 0.5)
    m.layer("Reshape", "reshape1", ["ad"], ["rs"], {0: 3, 1: 3, 2: 4}, lambda x: x.reshape(4, 3, 3))
    m.layer("Eltwise", "prod1", ["rs", "rs"], ["sq"], {0: 0}, lambda x, y: x * y)
    m.layer("Flatten", "flat1", ["sq"], ["f"], {}, lambda x: x.ravel())
    m.fc("fc1", "f", "fc", 36, 2, rng, gain=0.5)
    m.layer("Softmax", "softmax", ["fc"], ["softmax"], {0: 0}, softmax)
    return m


def constant(name, score):
    """Scores every picture the same: the liveness averaging and threshold tests use these."""
    m = Model(name, 8, 8)
    m.pool("gap", "data", "g", 1, glob=True)
    m.layer("Flatten", "flat", ["g"], ["f"], {}, lambda x: x.ravel())
    m.fc("fc", "f", "fc", 3, 2, None, weights=np.zeros((2, 3)), bias=[0.0, math.log(score / (1 - score))])
    m.layer("Softmax", "softmax", ["fc"], ["softmax"], {0: 0}, softmax)
    return m


def bright():
    """Near 1 for pictures brighter than mid grey, near 0 for darker ones."""
    m = Model("bright", 8, 8)
    m.pool("gap", "data", "g", 1, glob=True)
    m.layer("Flatten", "flat", ["g"], ["f"], {}, lambda x: x.ravel())
    m.fc("fc", "f", "fc", 3, 2, None, weights=[[0, 0, 0], [0.1, 0.1, 0.1]], bias=[0.0, -38.4])
    m.layer("Softmax", "softmax", ["fc"], ["softmax"], {0: 0}, softmax)
    return m


def bench_net(rng):
    """A small liveness-sized network (80 x 80 input) for the benchmark."""
    m = Model("bench_net", 80, 80)
    m.conv("conv1", "data", "c1", 3, 32, 3, stride=2, pad=(1, 1, 1, 1), rng=rng, gain=1 / 255)
    m.batchnorm("bn1", "c1", "b1", 32, rng)
    m.prelu("pr1", "b1", "x1", 32, rng)
    blob, c, n = "x1", 32, 1
    for cout, stride in [(64, 2), (64, 1), (128, 2), (128, 1), (128, 2)]:
        tag = str(n)
        m.conv("dw" + tag, blob, "d" + tag, c, c, 3, stride=stride, pad=(1, 1, 1, 1), group=c, bias=False,
               rng=rng)
        m.batchnorm("dbn" + tag, "d" + tag, "db" + tag, c, rng)
        m.prelu("dpr" + tag, "db" + tag, "dp" + tag, c, rng)
        m.conv("pw" + tag, "dp" + tag, "p" + tag, c, cout, 1, bias=False, rng=rng)
        m.batchnorm("pbn" + tag, "p" + tag, "pb" + tag, cout, rng)
        out = "pb" + tag
        if stride == 1 and cout == c:
            m.layer("Split", "sp" + tag, [blob], ["id" + tag], {}, lambda x: x)
            m.layer("BinaryOp", "res" + tag, [out, "id" + tag], ["r" + tag], {0: 0}, lambda a, b: a + b)
            out = "r" + tag
        m.prelu("ppr" + tag, out, "x" + tag + "o", cout, rng)
        blob, c, n = "x" + tag + "o", cout, n + 1
    m.conv("gdc", blob, "gd", c, c, 5, group=c, bias=False, rng=rng)
    m.batchnorm("gbn", "gd", "gb", c, rng)
    m.layer("Flatten", "flat", ["gb"], ["f"], {}, lambda x: x.ravel())
    m.fc("fc", "f", "fc", c, 2, rng, half=True)
    m.layer("Softmax", "softmax", ["fc"], ["softmax"], {0: 0}, softmax)
    return m


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = np.random.default_rng(20240601)
    models = [tiny_a(rng), tiny_b(rng), constant("live_99", 0.99), constant("live_96", 0.96), bright(),
              bench_net(rng), tiny_c(np.random.default_rng(7))]
    expected = {}
    for m in models:
        m.write()
        pixels = rng.integers(0, 256, (m.h, m.w, 3), dtype=np.uint8)
        values = m.run(pixels)
        expected[m.name] = {
            "width": m.w,
            "height": m.h,
            "pixels": pixels.ravel().tolist(),
            "softmax": [float(v) for v in np.asarray(values["softmax"]).ravel()],
        }
    with open(os.path.join(OUT, "expected.json"), "w") as f:
        json.dump(expected, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
