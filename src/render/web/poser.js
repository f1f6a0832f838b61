// Between the page's module and three.js: the module (the creature's own code compiled to
// WebAssembly) computes everything the modeler computes, the control table, every pose, the
// camera's gestures and the position files, and this turns its numbers into what three.js
// draws: one buffer of the pose's triangles, every shape placed by the module's matrix.

import { BufferAttribute, BufferGeometry } from 'three';

const kRecordStride = 20; // the module's numbers per shape: shape, r, g, b, 16 of the matrix
// The creature's body colour: in "Flat Shaded" and "Wireframe" the modeler sends no material,
// and every shape shows the one a frame in "Normal" leaves behind, the body's.
const kBodyColour = [0.2, 0.7, 0.5];

export const kStyles = { normal: 1, wireframe: 2, flat: 3 }; // ShadeMode
export const kQualities = ['high', 'medium', 'low', 'poor']; // DetailLevel
export const kButtonActions = [2, 1, 3]; // left, middle, right: rotate, translate, dolly

export class Poser {
    // printed: the lines the module prints on stderr, as they come.
    constructor(module, printed) {
        this.module = module;
        this.printed = printed;
        this.controls = JSON.parse(module.UTF8ToString(module._orvane_control_table()));
        // The files opened go to a folder of their own, where no name is taken.
        module.FS.mkdir('/opened');
        module.FS.chdir('/opened');
    }

    value(index) { return this.module._orvane_control(index); }
    set(index, value) { this.module._orvane_set_control(index, value); }
    values() { return this.controls.map((_, i) => this.value(i)); }
    style(name) { this.module._orvane_set_style(kStyles[name]); }
    quality(name) { this.module._orvane_set_quality(kQualities.indexOf(name)); }

    // The camera as a position file holds it: elevation, azimuth, dolly, twist, x, y, z.
    camera() { return Array.from(new Float32Array(this.module.HEAPF32.buffer, this.module._orvane_camera(), 7)); }
    setCamera(c) { this.module._orvane_set_camera(...c); }
    press(action, x, y) { this.module._orvane_camera_press(action, x, y); }
    drag(x, y) { this.module._orvane_camera_drag(x, y); }
    release(x, y) { this.module._orvane_camera_release(x, y); }
    viewMatrix() {
        return new Float32Array(this.module.HEAPF32.buffer, this.module._orvane_view_matrix(), 16).slice();
    }

    positionText() { return this.module.UTF8ToString(this.module._orvane_position_text()); }
    // Opens the file's bytes as "Open Position File" does: null when it was applied, else the
    // one line the module printed about it (nothing has changed then).
    open(name, bytes) {
        const fs = this.module.FS;
        this.printed.length = 0;
        fs.writeFile(name, bytes);
        const read = this.module.ccall('orvane_open_position', 'number', ['string'], [name]);
        fs.unlink(name);
        return read ? null : (this.printed[0] || 'Error: ' + name + ' was not read');
    }

    // Key poses: the pose as it is becomes the key at a frame; the in-between of the keys at
    // any frame, as orvane-render --keys poses it; the files for orvane-render --keys.
    setKey(frame) { return this.module._orvane_set_key(frame); }
    clearKeys() { this.module._orvane_clear_keys(); }
    keyRange() { return [this.module._orvane_first_key(), this.module._orvane_last_key()]; }
    poseKeyed(frame) { this.module._orvane_pose_keyed(frame); }
    keyFiles() { return JSON.parse(this.module.UTF8ToString(this.module._orvane_key_files())); }

    // The pose's records (a view of the module's memory, valid until its next call).
    pose() {
        const count = this.module._orvane_pose();
        return new Float64Array(this.module.HEAPF64.buffer, this.module._orvane_pose_record(),
                                count * kRecordStride);
    }
}

// The shapes' triangles as the page holds them (positions, normals, indices, shape by
// shape), placed by a pose's records into one geometry.
export class PoseGeometry {
    constructor(index, bytes) {
        this.shapes = [];
        let at = 0;
        for (const [vertices, indices] of index) {
            const positions = new Float32Array(bytes.buffer, at, vertices * 3);
            const normals = new Int16Array(bytes.buffer, at + vertices * 12, vertices * 3);
            const corners = new Uint16Array(bytes.buffer, at + vertices * 18, indices);
            this.shapes.push({ positions, normals, corners, single: indices === 3 });
            at += Math.ceil((vertices * 18 + indices * 2) / 4) * 4;
        }
        this.geometry = new BufferGeometry();
        this.room = 0;
    }

    // Fills the geometry from the records; bodyColour: every shape in the body's colour.
    // False when a record names a shape the page does not hold.
    // The closed shapes' triangles come first, in the geometry's group 0, whose back faces
    // can never be seen; the single triangles (the wings' membranes, the pentagons), which
    // show both faces, follow in group 1.
    place(records, bodyColour) {
        let vertices = 0, corners = 0, closedCorners = 0;
        for (let r = 0; r < records.length; r += kRecordStride) {
            const shape = this.shapes[records[r]];
            if (!shape) return false;
            vertices += shape.positions.length / 3;
            corners += shape.corners.length;
            if (!shape.single) closedCorners += shape.corners.length;
        }
        if (vertices > this.room || corners > this.cornerRoom) this.makeRoom(vertices, corners);
        const position = this.position.array, normal = this.normal.array, colour = this.colour.array;
        const index = this.index.array;
        let v = 0, closed = 0, single = closedCorners;
        for (let r = 0; r < records.length; r += kRecordStride) {
            const shape = this.shapes[records[r]];
            const rgb = bodyColour ? kBodyColour : [records[r + 1], records[r + 2], records[r + 3]];
            const m = records.subarray(r + 4, r + 20);
            const n = normalMatrix(m);
            const first = v;
            const p = shape.positions, q = shape.normals;
            for (let i = 0; i < p.length; i += 3, ++v) {
                const x = p[i], y = p[i + 1], z = p[i + 2];
                position[3 * v] = m[0] * x + m[4] * y + m[8] * z + m[12];
                position[3 * v + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
                position[3 * v + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
                const a = q[i], b = q[i + 1], d = q[i + 2];
                normal[3 * v] = n[0] * a + n[3] * b + n[6] * d;
                normal[3 * v + 1] = n[1] * a + n[4] * b + n[7] * d;
                normal[3 * v + 2] = n[2] * a + n[5] * b + n[8] * d;
                colour[3 * v] = rgb[0];
                colour[3 * v + 1] = rgb[1];
                colour[3 * v + 2] = rgb[2];
            }
            if (shape.single) {
                for (const corner of shape.corners) index[single++] = first + corner;
            } else {
                for (const corner of shape.corners) index[closed++] = first + corner;
            }
        }
        for (const attribute of [this.position, this.normal, this.colour, this.index]) {
            attribute.needsUpdate = true;
        }
        this.geometry.clearGroups();
        this.geometry.addGroup(0, closedCorners, 0);
        this.geometry.addGroup(closedCorners, corners - closedCorners, 1);
        return true;
    }

    makeRoom(vertices, corners) {
        this.room = vertices;
        this.cornerRoom = corners;
        this.position = new BufferAttribute(new Float32Array(vertices * 3), 3);
        this.normal = new BufferAttribute(new Float32Array(vertices * 3), 3);
        this.colour = new BufferAttribute(new Float32Array(vertices * 3), 3);
        this.index = new BufferAttribute(new Uint32Array(corners), 1);
        this.geometry.dispose();
        this.geometry.setAttribute('position', this.position);
        this.geometry.setAttribute('normal', this.normal);
        this.geometry.setAttribute('color', this.colour);
        this.geometry.setIndex(this.index);
    }
}

// The normals' matrix of a placement m (column-major 4×4): the transposed inverse of its
// upper 3×3, up to a positive factor (the normals are made unit length when drawn).
function normalMatrix(m) {
    const a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], k = m[10];
    const cofactors = [e * k - f * h, f * g - d * k, d * h - e * g,
                       c * h - b * k, a * k - c * g, b * g - a * h,
                       b * f - c * e, c * d - a * f, a * e - b * d];
    const sign = a * cofactors[0] + d * cofactors[3] + g * cofactors[6] < 0 ? -1 : 1;
    return cofactors.map((x) => x * sign);
}
