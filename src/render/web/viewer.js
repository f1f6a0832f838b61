// The web page: the modeler in a browser. The page's module (poser.js) poses the creature
// with the modeler's own code and three.js draws it, with the "Model" window's camera,
// lights and black background; the page adds the modeler's 25 controls, styles, qualities,
// Animate, and its position files. A run of several frames plays at load as orvane-render
// recorded it (the scene, binary glTF); paused, the page poses from that frame.
//
// The page holds three data blocks that orvane-render writes: "orvane-view" (JSON: camera,
// lights, style, quality, frames a second, each frame's controls and camera, the shapes'
// sizes),
// "orvane-scene" (the binary glTF in base64) and "orvane-shapes" (the triangles of every
// shape the creature can draw, gzipped, in base64). Its address fragment holds the pose: see
// docs/web.md.

import {
    AmbientLight,
    AnimationMixer,
    Color,
    ColorManagement,
    DirectionalLight,
    DoubleSide,
    FrontSide,
    LinearSRGBColorSpace,
    LoopRepeat,
    Matrix4,
    Mesh,
    MeshLambertMaterial,
    PerspectiveCamera,
    Scene,
    WebGLRenderer,
} from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { kButtonActions, kQualities, kStyles, PoseGeometry, Poser } from './poser.js';
// The page's module, which the build makes (emscripten's glue with the WebAssembly inside).
import OrvaneModule from 'orvane-module.js';

// The window's OpenGL lighting has no colour management: colours are used as they are.
ColorManagement.enabled = false;

const kAnimatePeriod = 25; // ms: the modeler's timer, 40 frames a second
const kLargestPositionFile = 1 << 20; // bytes; a position file is a few hundred

const byId = (id) => document.getElementById(id);

function base64Bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
}

// The fragment's fields: t=SECONDS of a run; camera=7 numbers, controls=25 numbers,
// style=NAME, quality=NAME of a pose.
function fragmentFields() {
    const fields = {};
    for (const part of window.location.hash.replace(/^#/, '').split('&')) {
        const at = part.indexOf('=');
        if (at > 0) fields[decodeURIComponent(part.slice(0, at))] = decodeURIComponent(part.slice(at + 1));
    }
    return fields;
}

function numbers(text, count) {
    if (text === undefined) return null;
    const values = text.split(',').map(Number);
    return values.length === count && values.every(Number.isFinite) ? values : null;
}

// The value as the modeler's slider shows it: as many decimals as its step has.
function shown(value, step) {
    const decimals = (String(step).split('.')[1] || '').length;
    return value.toFixed(decimals);
}

// The shortest decimal that reads back as the same single-precision number, as the camera's
// are.
function shortest(value) {
    for (let digits = 1; digits < 9; ++digits) {
        const text = String(Number(value.toPrecision(digits)));
        if (Math.fround(Number(text)) === value) return text;
    }
    return String(value);
}

function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The bytes of a gzip member, unpacked by the browser itself.
function gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

function start(module, printed, shapes) {
    const view = JSON.parse(byId('orvane-view').textContent);
    const poser = new Poser(module, printed);
    const fields = fragmentFields();
    const canvas = byId('orvane-canvas');
    const renderer = new WebGLRenderer({ canvas, antialias: false });
    renderer.outputColorSpace = LinearSRGBColorSpace;
    renderer.setPixelRatio(window.devicePixelRatio || 1);
    renderer.setClearColor(new Color(0, 0, 0), 1);

    const scene = new Scene();
    // Directional lights, as the window's (w = 0), fixed in the world; the Lambert
    // reflection of three.js divides by π, which the window's lighting does not.
    for (const light of view.lights) {
        const directional = new DirectionalLight(new Color(...light.diffuse), Math.PI);
        directional.position.set(...light.direction);
        scene.add(directional);
    }
    // The window's scene ambient (0.2 of the material's 0.1 ambient, 0.02 in all) lights
    // the faces that turn from both lights: here in proportion to the colour, about as much.
    scene.add(new AmbientLight(new Color(1, 1, 1), 0.04 * Math.PI));
    const camera = new PerspectiveCamera(view.fieldOfView, 1, view.near, view.far);
    camera.matrixAutoUpdate = false;

    // The closed shapes show their front faces only, the single triangles both (the
    // modeler culls no face, but no filled back face of a closed shape is ever in sight).
    const materials = [FrontSide, DoubleSide].map((side) => new MeshLambertMaterial({ vertexColors: true, side }));
    const posed = new PoseGeometry(view.shapes, shapes);
    const creature = new Mesh(posed.geometry, materials);
    creature.frustumCulled = false;
    scene.add(creature);
    if (module._orvane_shape_count() !== view.shapes.length) {
        console.error('The page holds ' + view.shapes.length + ' shapes, its module ' +
                      module._orvane_shape_count());
    }

    const c = view.camera;
    const startCamera = numbers(fields.camera, 7) ||
                        [c.elevation, c.azimuth, c.dolly, c.twist, ...c.lookAt];
    poser.setCamera(startCamera);
    let style = kStyles[fields.style] ? fields.style : view.style;
    let quality = kQualities.includes(fields.quality) ? fields.quality : view.quality;

    // One picture: the camera's view, and the pose unless the run is playing.
    let run = null; // the scene of a run of several frames, while it plays or is paused
    let playing = false;
    // The scene's own camera, which follows the run's, shows a playing run until a gesture
    // hands the view to the module's camera, put where the frame's camera is.
    let sceneCamera = null;
    const draw = () => {
        const width = Math.max(1, canvas.clientWidth), height = Math.max(1, canvas.clientHeight);
        renderer.setSize(width, height, false);
        const eye = run && playing && sceneCamera ? sceneCamera : camera;
        eye.aspect = width / height;
        eye.updateProjectionMatrix();
        if (eye === camera) {
            camera.matrixWorld.copy(new Matrix4().fromArray(poser.viewMatrix())).invert();
            camera.matrixWorldInverse.copy(camera.matrixWorld).invert();
        }
        renderer.render(scene, eye);
    };
    const frameCamera = () => view.cameras[frameAt(run ? run.time() : 0)];
    const takeOverView = () => {
        if (!sceneCamera) return;
        if (playing && frameCamera()) poser.setCamera(frameCamera());
        sceneCamera = null;
    };
    const pose = () => {
        if (!posed.place(poser.pose(), style !== 'normal')) {
            console.error('The pose draws a shape the page does not hold');
        }
        showValues();
        draw();
    };

    // The controls, in the table's order, each a slider named by its control.
    const inputs = [], outputs = [];
    const sliders = byId('orvane-sliders');
    poser.controls.forEach((control, index) => {
        const row = document.createElement('div');
        row.className = 'orvane-control';
        const label = document.createElement('label');
        label.textContent = control.name;
        label.htmlFor = 'orvane-control-' + index;
        const input = document.createElement('input');
        Object.assign(input, { type: 'range', id: label.htmlFor, min: control.minimum,
                               max: control.maximum, step: control.step });
        const output = document.createElement('output');
        output.htmlFor = input.id;
        input.addEventListener('input', () => {
            startPosing(); // a run's frame first, which the slider then changes
            poser.set(index, Number(input.value));
            pose();
            remember();
        });
        row.append(label, output, input);
        sliders.append(row);
        inputs.push(input);
        outputs.push(output);
    });
    // The sliders show the values the module holds: the flap writes its controls back.
    const showValues = () => poser.values().forEach((value, i) => {
        inputs[i].value = String(value);
        outputs[i].textContent = shown(value, poser.controls[i].step);
    });
    const setControls = (values) => values.forEach((value, i) => poser.set(i, value));

    // The address fragment: the pose and camera, so that a link reopens them.
    const remember = () => {
        if (run && playing) return;
        const hash = '#camera=' + poser.camera().map(shortest).join(',') + '&controls=' + poser.values().join(',') +
                     '&style=' + style + '&quality=' + quality;
        history.replaceState(null, '', hash);
    };

    // Styles and qualities, as the View menu.
    const styleMenu = byId('orvane-style'), qualityMenu = byId('orvane-quality');
    const applyLook = () => {
        poser.style(style);
        poser.quality(quality);
        // Outlines show through: in "Wireframe" the back faces' lines are in sight too.
        materials[0].side = style === 'wireframe' ? DoubleSide : FrontSide;
        for (const material of materials) {
            material.wireframe = style === 'wireframe';
            material.flatShading = style === 'flat';
            material.needsUpdate = true;
        }
        styleMenu.value = style;
        qualityMenu.value = quality;
        if (run) run.look();
    };
    styleMenu.addEventListener('change', () => { style = styleMenu.value; applyLook(); pose(); remember(); });
    qualityMenu.addEventListener('change', () => { quality = qualityMenu.value; applyLook(); pose(); remember(); });

    // Animate: the flap at 40 frames a second, the "Animation" control stepping on.
    const animation = poser.controls.findIndex((control) => control.name === 'Animation');
    const animate = byId('orvane-animate');
    let animating = false, lastStep = null;
    const setAnimating = (on) => {
        animating = on;
        animate.setAttribute('aria-pressed', String(on));
        lastStep = null;
        if (on) startPosing();
    };
    animate.addEventListener('click', () => setAnimating(!animating));

    // Files: "Open Position File", "Save Position File", and a picture of the view.
    const message = byId('orvane-message');
    const say = (text) => { message.textContent = text; };
    byId('orvane-open').addEventListener('change', async (event) => {
        const file = event.target.files[0];
        if (!file) return;
        if (file.size > kLargestPositionFile) {
            event.target.value = '';
            say('Error: ' + file.name + ' is not a position file (it is larger than 1 MiB)');
            return;
        }
        let bytes;
        try {
            bytes = new Uint8Array(await file.arrayBuffer());
        } catch (error) {
            say('Error: couldn\'t read position file ' + file.name + ': ' + error.message);
            return;
        } finally {
            event.target.value = ''; // the same file again is a new choice
        }
        takeUp(file.name, bytes);
    });
    // A position file's camera and values, as "Open Position File" takes them up.
    const takeUp = (name, bytes) => {
        startPosing();
        const problem = poser.open(name, bytes);
        if (problem) {
            say(problem);
            return;
        }
        say('Opened ' + name);
        pose();
        remember();
    };
    // The sample poses installed with the modeler.
    const poseMenu = byId('orvane-poses');
    for (const sample of view.poses) poseMenu.append(new Option(sample.name, sample.name));
    poseMenu.addEventListener('change', () => {
        const sample = view.poses.find((p) => p.name === poseMenu.value);
        poseMenu.value = '';
        if (sample) takeUp(sample.name + '.pos', new TextEncoder().encode(sample.text));
    });
    byId('orvane-save').addEventListener('click', () => {
        download('creature.pos', new Blob([poser.positionText()], { type: 'text/plain' }));
    });
    byId('orvane-picture').addEventListener('click', () => {
        draw();
        canvas.toBlob((blob) => download('creature.png', blob), 'image/png');
    });

    // Key poses: "Set Key" keeps the pose at the key frame; another key frame shows the
    // in-between there, "Play Keys" plays them all at 40 frames a second, and "Save Keys"
    // downloads the keys file and its position files, which orvane-render --keys renders.
    const keyFrame = byId('orvane-key-frame');
    let keys = 0, playingKeys = null;
    byId('orvane-set-key').addEventListener('click', () => {
        const frame = Number(keyFrame.value);
        keys = Number.isInteger(frame) ? poser.setKey(frame) : 0;
        say(keys ? 'Key at frame ' + frame + ' (' + keys + (keys === 1 ? ' key)' : ' keys)')
                 : 'Error: a key frame is a whole number from 0 to 1000000');
    });
    const showKeyed = (frame) => {
        poser.poseKeyed(frame);
        pose();
    };
    keyFrame.addEventListener('change', () => {
        const frame = Number(keyFrame.value);
        if (keys > 1 && Number.isFinite(frame)) {
            startPosing();
            showKeyed(frame);
            remember();
        }
    });
    byId('orvane-play-keys').addEventListener('click', () => {
        if (keys < 2) return say('Play Keys needs two keys or more');
        setAnimating(false);
        startPosing();
        const [first] = poser.keyRange();
        playingKeys = { first, start: null };
    });
    byId('orvane-save-keys').addEventListener('click', () => {
        if (!keys) return say('Save Keys needs a key');
        for (const file of poser.keyFiles()) download(file.name, new Blob([file.text], { type: 'text/plain' }));
    });

    // A run of several frames plays its scene until paused; paused, the page poses from the
    // frame it shows.
    const frameAt = (time) => Math.min(view.frames.length - 1, Math.max(0, Math.round(time * view.framesPerSecond)));
    const startPosing = () => {
        if (!run || !playing) return;
        run.pause();
    };
    const slider = byId('orvane-time'), button = byId('orvane-play'), clock = byId('orvane-clock');
    const loadRun = () => new GLTFLoader().parse(base64Bytes(byId('orvane-scene').textContent).buffer, '', (gltf) => {
        const clip = gltf.animations[0];
        const mixer = new AnimationMixer(gltf.scene);
        const action = mixer.clipAction(clip);
        action.setLoop(LoopRepeat, Infinity);
        action.play();
        const duration = clip.duration;
        slider.max = String(duration);
        slider.step = String(1 / view.framesPerSecond);
        byId('orvane-controls').hidden = false;
        const show = (time) => {
            action.time = Math.min(Math.max(time, 0), duration);
            mixer.update(0);
            slider.value = String(action.time);
            clock.textContent = action.time.toFixed(3) + ' s, frame ' + Math.round(action.time * view.framesPerSecond);
        };
        run = {
            look: () => gltf.scene.traverse((node) => {
                if (!node.isMesh) return;
                node.material.wireframe = style === 'wireframe';
                node.material.flatShading = style === 'flat';
                node.material.needsUpdate = true;
            }),
            play: () => {
                playing = true;
                button.textContent = 'Pause';
                gltf.scene.visible = true;
                creature.visible = false;
            },
            // The pose of the frame shown, with the page's controls; seen through the frame's
            // camera while the scene's was showing it.
            pause: () => {
                playing = false;
                button.textContent = 'Play';
                gltf.scene.visible = false;
                creature.visible = true;
                setControls(view.frames[frameAt(action.time)]);
                if (sceneCamera && frameCamera()) poser.setCamera(frameCamera());
                pose();
                remember();
            },
            time: () => action.time,
            show,
            advance: (seconds) => {
                let time = action.time + seconds;
                if (time > duration) time = duration > 0 ? time % duration : 0;
                show(time);
            },
        };
        // The page's own lights are the window's, which the scene's repeat: they light both.
        const lights = [];
        gltf.scene.traverse((node) => { if (node.isLight) lights.push(node); });
        for (const light of lights) light.removeFromParent();
        if (gltf.cameras.length > 0) sceneCamera = gltf.cameras[0];
        scene.add(gltf.scene);
        run.look();
        const at = parseFloat(fields.t);
        show(Number.isFinite(at) ? at : 0);
        if (Number.isFinite(at)) run.pause();
        else run.play();
        draw();
        document.body.dataset.ready = 'true';
    }, (error) => console.error('The scene cannot be read: ' + error));
    button.addEventListener('click', () => {
        if (!run) return;
        if (playing) run.pause();
        else run.play();
    });
    slider.addEventListener('input', () => {
        if (!run) return;
        run.show(parseFloat(slider.value));
        run.pause();
    });

    // The "Model" window's gestures, by the module's camera: left orbits, middle pans,
    // right moves nearer and farther; the wheel moves nearer and farther as the right
    // button's drag does; one finger orbits.
    let dragging = false;
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('pointerdown', (event) => {
        if (event.button > 2) return;
        dragging = true;
        takeOverView();
        poser.press(kButtonActions[event.button], event.offsetX, event.offsetY);
        canvas.setPointerCapture(event.pointerId);
        event.preventDefault();
    });
    canvas.addEventListener('pointermove', (event) => {
        if (!dragging) return;
        poser.drag(event.offsetX, event.offsetY);
        draw();
    });
    const end = (event) => {
        if (!dragging) return;
        dragging = false;
        poser.release(event.offsetX, event.offsetY);
        draw();
        remember();
    };
    canvas.addEventListener('pointerup', end);
    canvas.addEventListener('pointercancel', end);
    canvas.addEventListener('wheel', (event) => {
        event.preventDefault();
        takeOverView();
        // Away from the user (deltaY > 0) moves farther, as 10 pixels of the right button's
        // drag downwards does.
        const steps = Math.sign(event.deltaY) * 10;
        poser.press(kButtonActions[2], 0, 0);
        poser.drag(0, steps);
        poser.release(0, steps);
        draw();
        remember();
    }, { passive: false });

    // Keys: space plays and pauses (the run, or Animate), Home puts the camera back as the
    // page opened, the arrows orbit by 10 pixels' drag, + and - move nearer and farther.
    const nudge = (action, dx, dy) => {
        takeOverView();
        poser.press(action, 0, 0);
        poser.drag(dx, dy);
        poser.release(dx, dy);
        draw();
        remember();
    };
    window.addEventListener('keydown', (event) => {
        // A slider, a menu or a field keeps its own keys; a button keeps the space bar.
        const target = event.target;
        if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement) return;
        if (target instanceof HTMLButtonElement && event.key === ' ') return;
        const keys = {
            ' ': () => (run && playing ? run.pause() : run && !animating ? run.play() : setAnimating(!animating)),
            Home: () => { takeOverView(); poser.setCamera(startCamera); draw(); remember(); },
            ArrowLeft: () => nudge(2, -10, 0),
            ArrowRight: () => nudge(2, 10, 0),
            ArrowUp: () => nudge(2, 0, -10),
            ArrowDown: () => nudge(2, 0, 10),
            '+': () => nudge(3, 0, -10),
            '-': () => nudge(3, 0, 10),
        };
        if (!keys[event.key]) return;
        event.preventDefault();
        keys[event.key]();
    });

    let lastTick = null;
    const tick = (now) => {
        if (run && playing) {
            if (lastTick !== null) run.advance((now - lastTick) / 1000);
            draw();
        } else if (playingKeys) {
            if (playingKeys.start === null) playingKeys.start = now;
            const [first, last] = poser.keyRange();
            const frame = first + Math.floor((now - playingKeys.start) / kAnimatePeriod);
            showKeyed(Math.min(frame, last));
            keyFrame.value = String(Math.min(frame, last));
            if (frame >= last) playingKeys = null;
        } else if (animating) {
            if (lastStep === null) lastStep = now;
            const steps = Math.floor((now - lastStep) / kAnimatePeriod);
            if (steps > 0) {
                lastStep += steps * kAnimatePeriod;
                const top = poser.controls[animation].maximum;
                poser.set(animation, (poser.value(animation) + steps) % top);
                pose();
            }
        }
        lastTick = now;
        requestAnimationFrame(tick);
    };

    new ResizeObserver(() => draw()).observe(canvas);
    applyLook();
    const frameControls = numbers(fields.controls, poser.controls.length);
    if (frameControls) setControls(frameControls);
    else if (view.frames.length > 0) setControls(view.frames[0]);
    pose();
    if (view.frames.length > 1 && !frameControls) {
        loadRun();
    } else {
        document.body.dataset.ready = 'true';
    }
    requestAnimationFrame(tick);
}

// The module's lines on stderr are what the modeler prints there: the page shows them.
const printed = [];
Promise.all([OrvaneModule({ printErr: (text) => printed.push(text) }),
             gunzip(base64Bytes(byId('orvane-shapes').textContent))])
    .then(([module, shapes]) => start(module, printed, shapes));
