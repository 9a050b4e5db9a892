!!ARBfp1.0
# As WorldDecalDetail, with the lightmap on unit 7 added to the vertex light.
PARAM k = {0.0, 1.0, 2.0, 0.5};
TEMP t0, t1, t2, layer, c, d, light;
TEX layer, fragment.texcoord[6], texture[6], 2D;
TEX light, fragment.texcoord[7], texture[7], 2D;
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
ADD light, light, fragment.color;
MUL result.color.xyz, c, light;
MOV result.color.w, fragment.color.w;
END
