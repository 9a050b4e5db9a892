!!ARBfp1.0
# Ground (units 0-2) times twice the detail (units 3-5), both weighted by the layer map on unit 6.
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP t0, t1, t2, layer, c, d;
TEX layer, fragment.texcoord[6], texture[6], 2D;
TEX t0, fragment.texcoord[0], texture[0], 2D;
TEX t1, fragment.texcoord[0], texture[1], 2D;
TEX t2, fragment.texcoord[0], texture[2], 2D;
MUL c, t0, layer.x;
MAD c, t1, layer.y, c;
MAD c, t2, layer.z, c;
TEX t0, fragment.texcoord[1], texture[3], 2D;
TEX t1, fragment.texcoord[1], texture[4], 2D;
TEX t2, fragment.texcoord[1], texture[5], 2D;
MUL d, t0, layer.x;
MAD d, t1, layer.y, d;
MAD d, t2, layer.z, d;
MUL c, c, d;
MUL c, c, k.z;
MUL result.color.xyz, c, fragment.color;
MOV result.color.w, fragment.color.w;
END
