// The web page's viewer: the scene embedded in the page, drawn by three.js as the "Model"
// window draws the creature (its camera, lights and black background), with the window's
// mouse gestures and, for an animated scene, play/pause and a time slider.
//
// The page holds two data blocks that orvane-render writes: "orvane-view" (JSON: picture
// size, camera, lights, style, frames a second) and "orvane-scene" (the binary glTF in
// base64). A page address ending in #t=SECONDS opens paused at that time. The scene holds
// the run's camera, frame by frame, and the window's lights: the page looks through that
// camera until a gesture hands the view to the orbit, which starts where the camera is.

import {
    AmbientLight,
    AnimationMixer,
    Color,
    ColorManagement,
    DirectionalLight,
    LinearSRGBColorSpace,
    LoopRepeat,
    PerspectiveCamera,
    Quaternion,
    Scene,
    Vector3,
    WebGLRenderer,
} from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

// The window's OpenGL lighting has no colour management: colours are used as they are.
ColorManagement.enabled = false;

// The "Model" window's camera (its orbit, pan and dolly per pixel dragged).
const kPanPerPixel = 0.03;
const kOrbitPerPixel = 1 / 90;
const kDollyPerPixel = 0.08;

class OrbitCamera {
    constructor(view) {
        this.elevation = view.elevation;
        this.azimuth = view.azimuth;
        this.dolly = view.dolly;
        this.lookAt = new Vector3(...view.lookAt);
    }

    // The eye: the look-at point, then the dolly along z turned by the elevation about x
    // and the azimuth about y. The up vector flips while the eye is past a pole.
    place(camera) {
        const d = this.dolly, e = this.elevation, a = this.azimuth;
        const eye = new Vector3(d * Math.cos(e) * Math.sin(a), -d * Math.sin(e),
                                d * Math.cos(e) * Math.cos(a)).add(this.lookAt);
        const twoPi = 2 * Math.PI;
        const turned = ((e % twoPi) + twoPi) % twoPi;
        const flipped = turned > Math.PI / 2 && turned < 1.5 * Math.PI;
        camera.up.set(0, flipped ? -1 : 1, 0);
        camera.position.copy(eye);
        camera.lookAt(this.lookAt);
    }

    // Takes over from the scene's camera where it is, turning about a point on its line of
    // sight as far ahead as this orbit's dolly (the first frame's) reaches.
    follow(sceneCamera) {
        if (this.dolly === 0) return;
        sceneCamera.updateWorldMatrix(true, false);
        const eye = sceneCamera.getWorldPosition(new Vector3());
        const ahead = sceneCamera.getWorldDirection(new Vector3());
        const up = new Vector3(0, 1, 0).applyQuaternion(
            sceneCamera.getWorldQuaternion(new Quaternion()));
        this.lookAt = eye.clone().addScaledVector(ahead, Math.abs(this.dolly));
        // (eye − lookAt) / dolly = (sin a cos e, −sin e, cos a cos e); past a pole cos e < 0.
        const back = ahead.multiplyScalar(-Math.sign(this.dolly));
        let e = Math.asin(Math.min(1, Math.max(-1, -back.y)));
        if (up.y < 0) e = Math.PI - e;
        const c = Math.cos(e);
        if (c !== 0) this.azimuth = Math.atan2(back.x / c, back.z / c);
        this.elevation = e < 0 ? e + 2 * Math.PI : e;
    }

    drag(action, dx, dy, camera) {
        if (action === 'rotate') {
            this.azimuth += -dx * kOrbitPerPixel;
            this.elevation += dy * kOrbitPerPixel;
            if (this.elevation < 0) this.elevation += 2 * Math.PI;
        } else if (action === 'dolly') {
            this.dolly += -dy * kDollyPerPixel;
        } else if (action === 'pan') {
            const back = camera.position.clone().sub(this.lookAt);
            const xAxis = new Vector3().crossVectors(camera.up, back);
            const yAxis = new Vector3().crossVectors(back, xAxis);
            if (xAxis.lengthSq() === 0 || yAxis.lengthSq() === 0) return;
            xAxis.normalize();
            yAxis.normalize();
            this.lookAt.addScaledVector(xAxis, -dx * kPanPerPixel);
            this.lookAt.addScaledVector(yAxis, dy * kPanPerPixel);
        }
    }
}

function base64Bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
}

function startTime() {
    const match = /(?:^|[#&])t=([0-9.]+)/.exec(window.location.hash);
    return match ? parseFloat(match[1]) : null;
}

function start() {
    const view = JSON.parse(document.getElementById('orvane-view').textContent);
    const canvas = document.getElementById('orvane-canvas');
    const renderer = new WebGLRenderer({ canvas, antialias: false });
    renderer.outputColorSpace = LinearSRGBColorSpace;
    renderer.setPixelRatio(window.devicePixelRatio || 1);
    renderer.setSize(view.width, view.height);
    renderer.setClearColor(new Color(0, 0, 0), 1);

    const scene = new Scene();
    // The window's scene ambient (0.2 of the material's 0.1 ambient, 0.02 in all) lights
    // the faces that turn from both lights: here in proportion to the colour, about as much.
    scene.add(new AmbientLight(new Color(1, 1, 1), 0.04 * Math.PI));
    const camera = new PerspectiveCamera(view.fieldOfView, view.width / view.height, view.near,
                                         view.far);
    const orbit = new OrbitCamera(view.camera);
    orbit.place(camera);
    // The scene's own camera, which follows the run's, shows the scene until a gesture
    // hands the view to the orbit.
    let sceneCamera = null;

    let mixer = null, action = null, duration = 0, playing = false;
    const slider = document.getElementById('orvane-time');
    const button = document.getElementById('orvane-play');
    const label = document.getElementById('orvane-clock');
    const draw = () => renderer.render(scene, sceneCamera || camera);
    const show = (time) => {
        if (!mixer) return;
        action.time = Math.min(Math.max(time, 0), duration);
        mixer.update(0);
        slider.value = String(action.time);
        const frame = Math.round(action.time * view.framesPerSecond);
        label.textContent = action.time.toFixed(3) + ' s, frame ' + frame;
    };

    new GLTFLoader().parse(base64Bytes(document.getElementById('orvane-scene').textContent).buffer,
                           '', (gltf) => {
        scene.add(gltf.scene);
        let lit = false;
        gltf.scene.traverse((node) => { lit = lit || node.isLight; });
        // Without lights of its own, the window's: directional (w = 0), fixed in the world;
        // the Lambert reflection of three.js divides by π, which the window's lighting does not.
        if (!lit) {
            for (const light of view.lights) {
                const directional = new DirectionalLight(new Color(...light.diffuse), Math.PI);
                directional.position.set(...light.direction);
                scene.add(directional);
            }
        }
        if (gltf.cameras.length > 0) {
            sceneCamera = gltf.cameras[0];
            sceneCamera.aspect = view.width / view.height;
            sceneCamera.updateProjectionMatrix();
        }
        if (view.style !== 'normal') {
            gltf.scene.traverse((node) => {
                if (!node.isMesh) return;
                node.material.wireframe = view.style === 'wireframe';
                node.material.flatShading = view.style === 'flat';
                node.material.needsUpdate = true;
            });
        }
        if (gltf.animations.length > 0) {
            const clip = gltf.animations[0];
            duration = clip.duration;
            mixer = new AnimationMixer(gltf.scene);
            action = mixer.clipAction(clip);
            action.setLoop(LoopRepeat, Infinity);
            action.play();
            slider.max = String(duration);
            slider.step = String(1 / view.framesPerSecond);
            document.getElementById('orvane-controls').hidden = false;
            const at = startTime();
            playing = at === null;
            button.textContent = playing ? 'Pause' : 'Play';
            show(at === null ? 0 : at);
        }
        draw();
        document.body.dataset.ready = 'true';
    }, (error) => console.error('The scene cannot be read: ' + error));

    let last = null;
    const tick = (now) => {
        if (playing && mixer) {
            if (last !== null) {
                let time = action.time + (now - last) / 1000;
                if (time > duration) time = duration > 0 ? time % duration : 0;
                show(time);
            }
            last = now;
            draw();
        } else {
            last = null;
        }
        requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);

    button.addEventListener('click', () => {
        playing = !playing;
        button.textContent = playing ? 'Pause' : 'Play';
    });
    slider.addEventListener('input', () => {
        playing = false;
        button.textContent = 'Play';
        show(parseFloat(slider.value));
        draw();
    });

    // Left button orbits, middle pans, right moves nearer and farther, as in the window.
    const actions = ['rotate', 'pan', 'dolly'];
    let gesture = null, lastX = 0, lastY = 0;
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('pointerdown', (event) => {
        if (event.button > 2) return;
        gesture = actions[event.button];
        lastX = event.offsetX;
        lastY = event.offsetY;
        canvas.setPointerCapture(event.pointerId);
        event.preventDefault();
    });
    canvas.addEventListener('pointermove', (event) => {
        if (!gesture) return;
        if (sceneCamera) {
            orbit.follow(sceneCamera);
            orbit.place(camera);
            sceneCamera = null;
        }
        orbit.drag(gesture, event.offsetX - lastX, event.offsetY - lastY, camera);
        lastX = event.offsetX;
        lastY = event.offsetY;
        orbit.place(camera);
        draw();
    });
    const end = () => { gesture = null; };
    canvas.addEventListener('pointerup', end);
    canvas.addEventListener('pointercancel', end);
}

start();
