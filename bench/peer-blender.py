# Blender's side of bench/run's peers: imports a glTF file made by orvane-render and draws it
# with Workbench, or exports it again as glTF, as a user would from the command line:
#   blender -b --factory-startup --python bench/peer-blender.py -- image SCENE.glb OUT.png W H AA
#   blender -b --factory-startup --python bench/peer-blender.py -- frames SCENE.glb OUT_ W H AA N
#   blender -b --factory-startup --python bench/peer-blender.py -- export SCENE.glb OUT.glb
# AA is Workbench's antialiasing ("8", its default, or "OFF"). The import's and the work's own
# seconds go to stdout as "peer-seconds import S work S".
import sys
import time

import numpy

numpy.bool = bool  # Blender 3.4's glTF importer still names it; numpy 1.24 dropped it

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
mode, source, target = args[0], args[1], args[2]

bpy.ops.wm.read_factory_settings(use_empty=True)
start = time.perf_counter()
bpy.ops.import_scene.gltf(filepath=source)
imported = time.perf_counter()

scene = bpy.context.scene
if mode in ("image", "frames"):
    width, height, aa = int(args[3]), int(args[4]), args[5]
    cameras = [o for o in scene.objects if o.type == "CAMERA"]
    if not cameras:
        sys.exit("peer-blender: the scene has no camera")
    scene.camera = cameras[0]
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.render_aa = aa
    scene.render.resolution_x, scene.render.resolution_y = width, height
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = "PNG"
    scene.render.filepath = target
    if mode == "image":
        bpy.ops.render.render(write_still=True)
    else:
        scene.frame_start, scene.frame_end = 1, int(args[6])
        bpy.ops.render.render(animation=True)
else:
    bpy.ops.export_scene.gltf(filepath=target, export_format="GLB")
done = time.perf_counter()
print(f"peer-seconds import {imported - start:.4f} work {done - imported:.4f}", flush=True)
